#pragma once

// The fixed-point text of common/NumberText.h written straight as bytes, for
// the millions of numbers of the graph text files: the same text as
// FixedText(value, 10, decimals, separator), in Windows-1251, without a
// QString for ordinary values.

#include <QByteArray>
#include <QChar>
#include <QtGlobal>

#include <bit>
#include <cmath>
#include <cstring>

namespace rm9 {

namespace number_bytes {
// Two decimal digits a pair, "00" to "99".
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr quint64 kScale[] = {1, 10, 100, 1000};

}  // namespace number_bytes

// FixedText(value, 10, Decimals) written at `out` (room for 32 bytes); returns the end
// of the text, or nullptr when the value needs the general path: not finite,
// or more than 10 digits in all, where rounding to 10 significant digits and
// the exponent form come in.
//
// Otherwise the rule is the exact binary value rounded to `Decimals` places,
// half away from zero. With value = mantissa * 2^exponent, mantissa < 2^53 and
// Decimals <= 3, mantissa * 10^Decimals < 2^63, so the rounding is done
// exactly in 64-bit integers. The digits go straight to `out`, two at a time.
template <int Decimals>
char* FastFixedText(char* out, double value, char separator)
{
    static_assert(Decimals >= 0 && Decimals <= 3);
    if (!(std::fabs(value) < 1e10))  // NaN fails too
        return nullptr;
    const auto bits = std::bit_cast<quint64>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    const quint64 mantissa = biased == 0 ? fraction : fraction | (quint64(1) << 52);
    // Below 1e10 < 2^34 the exponent is negative: 1 to 1074 bits are dropped.
    const int shift = 1075 - (biased == 0 ? 1 : biased);
    const quint64 scaled = mantissa * number_bytes::kScale[Decimals];
    quint64 rounded = 0;
    if (shift < 64) {
        const quint64 rest = scaled & ((quint64(1) << shift) - 1);
        rounded = (scaled >> shift) + (rest >= (quint64(1) << (shift - 1)) ? 1 : 0);
    }
    if (rounded >= 10'000'000'000ull)
        return nullptr;
    if (negative && rounded != 0)  // a value that rounds to zero has no sign
        *out++ = '-';
    // The whole part: its digit count first, then written from its end.
    quint64 whole = rounded / number_bytes::kScale[Decimals];
    int length = 1;
    for (quint64 bound = 10; length < 10 && whole >= bound; bound *= 10)
        ++length;
    out += length;
    char* at = out;
    while (whole >= 100) {
        at -= 2;
        std::memcpy(at, number_bytes::kDigitPairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10)
        std::memcpy(at - 2, number_bytes::kDigitPairs + 2 * whole, 2);
    else
        at[-1] = static_cast<char>('0' + whole);
    if constexpr (Decimals > 0) {
        const auto part = static_cast<unsigned>(rounded % number_bytes::kScale[Decimals]);
        *out++ = separator;
        if constexpr (Decimals == 1) {
            *out++ = static_cast<char>('0' + part);
        } else if constexpr (Decimals == 2) {
            std::memcpy(out, number_bytes::kDigitPairs + 2 * part, 2);
            out += 2;
        } else {
            *out++ = static_cast<char>('0' + part / 100);
            std::memcpy(out, number_bytes::kDigitPairs + 2 * (part % 100), 2);
            out += 2;
        }
    }
    return out;
}

// The same for a number of decimals known only at run time; nullptr also for
// more than 3 decimals.
char* FastFixedText(char* out, double value, int decimals, char separator);

// The byte of a decimal separator in Windows-1251.
char SeparatorByte(QChar separator);

// FixedText(value, 10, decimals, separator) in Windows-1251: the general path
// for what FastFixedText leaves.
QByteArray FixedTextBytes(double value, int decimals, QChar separator);

// Appends FixedText(value, 10, decimals, separator) as Windows-1251 bytes,
// preceded by blanks up to `width` characters (never cut).
void AppendFixedText(QByteArray& out, double value, int decimals, QChar separator, int width = 0);

}  // namespace rm9
