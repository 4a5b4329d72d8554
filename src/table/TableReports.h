#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QStringList>

namespace rm9::table {

class MeasurementTable;

// Report 1: the whole text file, Windows-1251 with CR LF line ends. A header
// line with the date and time of `now` (short date and long time of `locale`),
// then for every closed row an empty line, the row's number and time line and
// one line per channel with its name and reading right-aligned in 10.
QByteArray Report1Bytes(const MeasurementTable& table, const QDateTime& now, const QLocale& locale);

// Report 2: one line per closed row, "N" + row index + " ", then for each
// channel a space and its reading right-aligned in 14. No line ends.
QStringList Report2Lines(const MeasurementTable& table);

}  // namespace rm9::table
