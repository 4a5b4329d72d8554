#pragma once

#include "sensorarray/IonStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>

namespace rm9::sensorarray {

// The grid's texts as shown, [row][column], row 0 the headers.
using GridTexts = std::array<std::array<QString, kIonCount>, kGridRows>;

// The sensor-array report: nine lines in Windows-1251, each ended by CR LF.
// A dated header, an empty line, then the grid rows behind nine-character
// labels, every cell right-aligned in 10 characters and never cut.
QByteArray ReportBytes(const GridTexts& cells, const QDateTime& now, const QLocale& locale);

}  // namespace rm9::sensorarray
