// Number texts written as bytes (NumberBytes.h): the run-time dispatch and the
// general path through FixedText.
#include "common/NumberBytes.h"

#include "common/Cp1251.h"
#include "common/NumberText.h"

#include <algorithm>

namespace rm9 {

// The template needs its decimals at compile time, so each supported count has its own case; any
// other count yields nullptr, as a value too large does.
char* FastFixedText(char* out, double value, int decimals, char separator)
{
    switch (decimals) {
    case 0:
        return FastFixedText<0>(out, value, separator);
    case 1:
        return FastFixedText<1>(out, value, separator);
    case 2:
        return FastFixedText<2>(out, value, separator);
    case 3:
        return FastFixedText<3>(out, value, separator);
    default:
        return nullptr;
    }
}

char SeparatorByte(QChar separator)
{
    // Windows-1251 agrees with ASCII below 0x80, so '.' and ',' need no conversion.
    if (separator.unicode() < 0x80)
        return static_cast<char>(separator.unicode());
    return ToCp1251(QString(separator)).at(0);
}

QByteArray FixedTextBytes(double value, int decimals, QChar separator)
{
    return ToCp1251(FixedText(value, 10, decimals, separator));
}

void AppendFixedText(QByteArray& out, double value, int decimals, QChar separator, int width)
{
    char buf[32];
    const char* end = FastFixedText(buf, value, decimals, SeparatorByte(separator));
    // `slow` is declared outside the choice because `text` may point into it until the append
    // below.
    const QByteArray slow = end != nullptr ? QByteArray() : FixedTextBytes(value, decimals, separator);
    const char* text = end != nullptr ? buf : slow.constData();
    const qsizetype length = end != nullptr ? end - buf : slow.size();
    // With width 8, "2.50" gets four blanks; a text longer than the width would make the
    // difference negative, hence the floor of zero.
    out.append(std::max<qsizetype>(width - length, 0), ' ');
    out.append(text, length);
}

}  // namespace rm9
