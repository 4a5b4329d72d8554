/*
 * Turns doubles and instants into the characters or serial numbers of exported cells. The Write
 * functions work in the caller's buffer and return the end of the text; the Append functions wrap
 * them with a stack buffer, and the ones returning a QByteArray wrap those in turn. Instants are
 * first shifted by their UTC offset and then split by plain arithmetic, with no time zone lookup.
 */
#include "export/ExportText.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace rm9::dataexport {

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Days since 1970-01-01 -> civil date (proleptic Gregorian).
void CivilFromDays(qint64 z, int& year, int& month, int& day)
{
    // Moves the start of the count to 0000-03-01, so that a leap day falls at the end of its year.
    // Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1970-01-01.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds down where C++ rounds towards zero, so that instants before 1970 leave a remainder of 0
// or more: -1 ms becomes minute -1 and 59999 ms.
qint64 FloorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

}  // namespace

char* WriteNumberText(char* out, double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return std::copy_n("NaN", 3, out);
    if (std::isinf(value))
        return std::copy_n(value > 0 ? "+Inf" : "-Inf", 4, out);
    // to_chars needs at most 24 characters for a double; a separator outside
    // ASCII takes up to two more bytes than the point.
    char* end = std::to_chars(out, out + 26, value).ptr;
    if (decimalSeparator == QLatin1Char('.'))
        return end;
    char* point = std::find(out, end, '.');
    if (point == end)
        return end;
    if (decimalSeparator.unicode() < 0x80) {
        *point = static_cast<char>(decimalSeparator.unicode());
        return end;
    }
    const QByteArray utf8 = QString(decimalSeparator).toUtf8();
    // The tail moves right over itself, hence memmove. A two-byte separator turns the 3 bytes of
    // "0.5" into 4.
    std::memmove(point + utf8.size(), point + 1, static_cast<size_t>(end - point - 1));
    std::copy(utf8.begin(), utf8.end(), point);
    return end + utf8.size() - 1;
}

void AppendNumberText(QByteArray& out, double value, QChar decimalSeparator)
{
    char buffer[kMaxNumberChars];
    out.append(buffer, WriteNumberText(buffer, value, decimalSeparator) - buffer);
}

QByteArray NumberText(double value, QChar decimalSeparator)
{
    QByteArray text;
    AppendNumberText(text, value, decimalSeparator);
    return text;
}

char* WriteIsoTimeText(char* t, qint64 msecsSinceEpoch, int offsetSeconds)
{
    const qint64 local = msecsSinceEpoch + qint64(offsetSeconds) * 1000;
    const qint64 minutes = FloorDiv(local, 60000);
    const int msOfMinute = static_cast<int>(local - minutes * 60000);
    auto put = [](char* at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            at[i] = static_cast<char>('0' + value % 10);
    };
    // Rows of a run share their minute (and offset): all but the seconds
    // is made once for it.
    thread_local qint64 lastMinutes = std::numeric_limits<qint64>::min();
    thread_local int lastOffset = 0;
    thread_local char text[kIsoTimeChars];
    // The offset is part of the key because the same local minute can come with another offset.
    // The starting lastMinutes is out of reach of the division above, so a thread's first call
    // fills the text.
    if (minutes != lastMinutes || offsetSeconds != lastOffset) {
        const qint64 days = FloorDiv(minutes, 24 * 60);
        const int minuteOfDay = static_cast<int>(minutes - days * 24 * 60);
        int year = 0, month = 0, day = 0;
        CivilFromDays(days, year, month, day);
        put(text, year, 4);
        text[4] = '-';
        put(text + 5, month, 2);
        text[7] = '-';
        put(text + 8, day, 2);
        text[10] = 'T';
        put(text + 11, minuteOfDay / 60, 2);
        text[13] = ':';
        put(text + 14, minuteOfDay % 60, 2);
        text[16] = ':';
        text[19] = '.';
        // The sign is written apart and the digits come from the magnitude: -12600 s is 210
        // minutes, "-03:30".
        const int offsetMinutes = std::abs(offsetSeconds) / 60;
        text[23] = offsetSeconds < 0 ? '-' : '+';
        put(text + 24, offsetMinutes / 60 % 100, 2);
        text[26] = ':';
        put(text + 27, offsetMinutes % 60, 2);
        lastMinutes = minutes;
        lastOffset = offsetSeconds;
    }
    // Places 17-18 and 20-22 are never set in the cached text; the next two lines fill them with
    // this row's seconds and milliseconds.
    std::memcpy(t, text, sizeof text);
    put(t + 17, msOfMinute / 1000, 2);
    put(t + 20, msOfMinute % 1000, 3);
    return t + kIsoTimeChars;
}

void AppendIsoTimeText(QByteArray& out, qint64 msecsSinceEpoch, int offsetSeconds)
{
    char buffer[kIsoTimeChars];
    out.append(buffer, WriteIsoTimeText(buffer, msecsSinceEpoch, offsetSeconds) - buffer);
}

QByteArray IsoTimeText(qint64 msecsSinceEpoch, int offsetSeconds)
{
    QByteArray text;
    AppendIsoTimeText(text, msecsSinceEpoch, offsetSeconds);
    return text;
}

double SpreadsheetDateTime(qint64 msecsSinceEpoch, int offsetSeconds)
{
    // 1899-12-30 is 25569 days before 1970-01-01. One division keeps the
    // result the double nearest to the exact day count.
    const qint64 local = msecsSinceEpoch + qint64(offsetSeconds) * 1000 + 25569 * kMsPerDay;
    // With an offset of 10800 s, instant 0 gives 25569.125, which is 03:00 on 1970-01-01.
    return static_cast<double>(local) / static_cast<double>(kMsPerDay);
}

}  // namespace rm9::dataexport
