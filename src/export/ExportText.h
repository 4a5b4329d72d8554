#pragma once

// The texts and numbers of exported cells: numbers in their shortest exact
// form, clock times as ISO 8601 with the UTC offset, and as spreadsheet
// date-time serial numbers.

#include <QByteArray>
#include <QChar>
#include <QtGlobal>

namespace rm9::dataexport {

// The shortest text that reads back to exactly `value` ("0.1", "1e-07",
// "123456.78901234567"), with `decimalSeparator` in place of the point.
// Values that are not finite: "NaN", "+Inf", "-Inf".
QByteArray NumberText(double value, QChar decimalSeparator);

// "2027-01-02T10:31:41.288+03:00": the instant in local time at that offset,
// with milliseconds. For years 0 to 9999.
QByteArray IsoTimeText(qint64 msecsSinceEpoch, int offsetSeconds);

// The same texts appended to `out` without a text of their own: the long
// exports' inner loop.
void AppendNumberText(QByteArray& out, double value, QChar decimalSeparator);
void AppendIsoTimeText(QByteArray& out, qint64 msecsSinceEpoch, int offsetSeconds);
// Into a buffer with room for kMaxNumberChars / kIsoTimeChars; they return
// the end of what they wrote.
inline constexpr int kMaxNumberChars = 32;
inline constexpr int kIsoTimeChars = 29;
char* WriteNumberText(char* out, double value, QChar decimalSeparator);
char* WriteIsoTimeText(char* out, qint64 msecsSinceEpoch, int offsetSeconds);

// The spreadsheet's date-time number of that local time: days since
// 1899-12-30 00:00, with the time of day as the fraction (Excel and
// LibreOffice both count so for dates after 1900-03-01).
double SpreadsheetDateTime(qint64 msecsSinceEpoch, int offsetSeconds);

}  // namespace rm9::dataexport
