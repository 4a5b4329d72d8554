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

// A Qt time format without its time-zone field ("t" to "tttt") and the blanks
// or brackets that join it; quoted literal text is kept as it is, a "t" in it
// included: "HH 'tt' mm t" gives "HH 'tt' mm".
QString TimeFormatWithoutZone(const QString& format);

// "Short date format" of the system.
QString ShortDateText(const QDate& date, const QLocale& locale = QLocale::system());

}  // namespace rm9
