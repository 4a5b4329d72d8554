#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace rm9 {

// The decimal separator of the system's regional settings ('.' or ',').
QChar SystemDecimalSeparator();

// "Long time format": hours, minutes, seconds with the system's separator and,
// on 12-hour systems, the AM/PM mark; never a time zone.
QString LongTimeText(const QTime& time, const QLocale& locale = QLocale::system());

// "Short date format" of the system.
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale::system());

}  // namespace rm9
