#pragma once

#include <QString>
#include <optional>

namespace rm9 {

// Fixed-point text: the value rounded to at most `precision` significant digits
// and to `decimals` decimals (half away from zero), written with exactly
// `decimals` decimals, a leading '-' for negative values, no thousands
// separator and `separator` as decimal mark. A value with more than `precision`
// digits before the separator is written in the general exponent form instead.
// A value that rounds to zero has no sign. Not finite: "NaN", "+Inf", "-Inf".
QString FixedText(double value, int precision, int decimals, QChar separator);

// General exponent form: the value rounded to `precision` significant digits,
// trailing zeros dropped, the separator after the first digit (left out when no
// digit follows), 'E' and the exponent with a '-' only when negative:
// 12345.6 with precision 4 gives "1.235E4".
QString GeneralExponentText(double value, int precision, QChar separator);

// Scientific form with `digits` significant digits and at least `exponentDigits`
// exponent digits with their sign: 0.0012395 with (3, 2) gives "1.24E-03".
// Takes the value in extended precision and formats it from its own digits, so
// a product computed in extended precision is never rounded to double first.
QString ScientificText(long double value, int digits, int exponentDigits, QChar separator);

// The number rule of typed numbers: leading spaces (character 32 only), an
// optional sign, digits with at most one '.', at least one digit, an optional
// exponent ('E'/'e', optional sign, one or more digits), and nothing after. The
// decimal mark is always '.'. Returns nothing for any other text. A number
// beyond the double range reads as an infinity of its sign (callers refuse it
// or report the overflow); one below the smallest double reads as zero.
std::optional<double> ParseNumber(const QString& text);

// `text` preceded by as many spaces as make `width` characters; never cut.
QString RightAligned(const QString& text, int width);

}  // namespace rm9
