#include "common/NumberText.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

namespace rm9 {
namespace {

// Up to 40 decimal digit characters, kept without a heap allocation: these
// texts are made for every measurement shown.
class Digits {
public:
    static constexpr int kCapacity = 40;
    size_t size() const { return static_cast<size_t>(size_); }
    bool empty() const { return size_ == 0; }
    char& operator[](size_t i) { return data_[i]; }
    char operator[](size_t i) const { return data_[i]; }
    char back() const { return data_[size_ - 1]; }
    void push_back(char c)
    {
        if (size_ < kCapacity)
            data_[size_++] = c;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void resize(size_t n, char fill = '0')
    {
        const int target = std::min(static_cast<int>(n), kCapacity);
        for (int i = size_; i < target; ++i)
            data_[i] = fill;
        size_ = target;
    }
    void push_front(char c)
    {
        const int keep = std::min(size_, kCapacity - 1);
        std::memmove(data_ + 1, data_, static_cast<size_t>(keep));
        data_[0] = c;
        size_ = keep + 1;
    }
    bool AllZero() const { return std::all_of(data_, data_ + size_, [](char c) { return c == '0'; }); }
    const char* data() const { return data_; }

private:
    char data_[kCapacity] = {};
    int size_ = 0;
};

// A finite, non-negative value as decimal digits d0 d1 d2 ... with the value
// 0.d0d1d2... x 10^pointPos.
struct Decimal {
    Digits digits;  // no leading zeros unless the value is zero (none for zero)
    int pointPos = 0;
};

// The value is taken to a fixed number of significant digits (correctly
// rounded), and the rounding below works on those digits, half away from zero:
// a tie in the binary value (1.0625 to 3 decimals) rounds away from zero, and a
// value just below a decimal tie rounds down. A double is taken to 18 digits
// (2.675 is 2.67499999999999982...); an extended value to 40, since it can lie
// closer to a tie: 5995 x 0.001 in extended precision is 5.99499999999999999989...,
// which 18 digits would already round up to a false tie.
template <typename Float>
Decimal ToDecimal(Float magnitude)
{
    constexpr int kDigits = std::is_same_v<Float, double> ? 18 : Digits::kCapacity;
    Decimal d;
    if (magnitude == 0)
        return d;
    char buf[Digits::kCapacity + 16];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kDigits - 1);
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits.push_back(*p);
    }
    int exponent = 0;
    if (p < res.ptr) {
        ++p;
        if (*p == '+')
            ++p;
        std::from_chars(p, res.ptr, exponent);
    }
    d.pointPos = exponent + 1;
    return d;
}

// Keeps `keep` digits, rounding half away from zero; may carry into a new digit.
Decimal RoundTo(Decimal d, int keep)
{
    if (keep < 0) {
        d.digits.clear();
        return d;
    }
    if (static_cast<int>(d.digits.size()) <= keep)
        return d;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.push_front('1');
            d.digits.pop_back();
            ++d.pointPos;
            if (keep == 0) {
                d.digits.clear();
                d.digits.push_back('1');
            }
        } else {
            ++d.digits[i];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.pointPos = 0;
    return d;
}

template <typename Float>
QString NotFiniteText(Float value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
}

}  // namespace

QString GeneralExponentText(double value, int precision, QChar separator)
{
    if (!std::isfinite(value))
        return NotFiniteText(value);
    Decimal d = RoundTo(ToDecimal(std::fabs(value)), precision);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString out;
    if (value < 0)
        out += QLatin1Char('-');
    out += QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1) {
        out += separator;
        out += QLatin1String(d.digits.data() + 1, static_cast<qsizetype>(d.digits.size()) - 1);
    }
    out += QLatin1Char('E');
    out += QString::number(d.pointPos - 1);
    return out;
}

QString FixedText(double value, int precision, int decimals, QChar separator)
{
    if (!std::isfinite(value))
        return NotFiniteText(value);
    const Decimal exact = ToDecimal(std::fabs(value));
    // Significant digits kept: the fewer of `precision` and those down to the
    // last decimal place.
    Decimal d = RoundTo(exact, std::min(precision, exact.pointPos + decimals));
    if (d.pointPos > precision)
        return GeneralExponentText(value, precision, separator);

    // Built in one buffer and turned into a QString once: this runs for every
    // measurement shown.
    char16_t buf[Digits::kCapacity + 48];
    qsizetype n = 0;
    const qsizetype room = static_cast<qsizetype>(std::size(buf)) - 1;
    if (value < 0 && !d.digits.empty())
        buf[n++] = u'-';
    const int digitCount = static_cast<int>(d.digits.size());
    if (d.pointPos <= 0) {
        buf[n++] = u'0';
    } else {
        for (int i = 0; i < d.pointPos && n < room; ++i)
            buf[n++] = static_cast<char16_t>(i < digitCount ? d.digits[static_cast<size_t>(i)] : '0');
    }
    if (decimals > 0 && n < room) {
        buf[n++] = separator.unicode();
        for (int i = 0; i < decimals && n < room; ++i) {
            const int index = d.pointPos + i;
            buf[n++] = static_cast<char16_t>(index >= 0 && index < digitCount ? d.digits[static_cast<size_t>(index)] : '0');
        }
    }
    return QString(reinterpret_cast<const QChar*>(buf), n);
}

QString ScientificText(long double value, int digits, int exponentDigits, QChar separator)
{
    if (!std::isfinite(value))
        return NotFiniteText(value);
    Decimal d = RoundTo(ToDecimal(std::fabs(value)), digits);
    const int exponent = d.digits.empty() ? 0 : d.pointPos - 1;
    d.digits.resize(static_cast<size_t>(digits), '0');
    QString out;
    if (value < 0 && !d.digits.AllZero())
        out += QLatin1Char('-');
    out += QLatin1Char(d.digits[0]);
    if (digits > 1) {
        out += separator;
        out += QLatin1String(d.digits.data() + 1, static_cast<qsizetype>(d.digits.size()) - 1);
    }
    out += QLatin1Char('E');
    out += exponent < 0 ? QLatin1Char('-') : QLatin1Char('+');
    out += QString::number(std::abs(exponent)).rightJustified(exponentDigits, QLatin1Char('0'));
    return out;
}

namespace {

// A number's text as std::from_chars reads it, and its decimal order,
// 10^(order - 1) <= |value| < 10^order, from the mantissa's first non-zero
// digit; the order tells an overflow from an underflow.
struct CleanNumber {
    std::string text;
    qint64 order = 0;
};

// The sign and mantissa of `text` from `i` into `clean`; the digits read.
int ReadMantissa(const QString& text, qsizetype& i, CleanNumber& clean)
{
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        if (text[i] == QLatin1Char('-'))
            clean.text.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    bool significant = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            clean.text.push_back(static_cast<char>(c.unicode()));
            ++mantissaDigits;
            significant = significant || c != QLatin1Char('0');
            if (significant && !point)
                ++clean.order;
            else if (!significant && point)
                --clean.order;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            clean.text.push_back('.');
        } else {
            break;
        }
    }
    return mantissaDigits;
}

// The exponent of `text` from `i` (just past its 'e') into `clean`; false
// when it has no digits.
bool ReadExponent(const QString& text, qsizetype& i, CleanNumber& clean)
{
    const qsizetype n = text.size();
    clean.text.push_back('e');
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        clean.text.push_back(static_cast<char>(text[i].unicode()));
        ++i;
    }
    int exponentDigits = 0;
    qint64 exponent = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        clean.text.push_back(static_cast<char>(text[i].unicode()));
        ++exponentDigits;
        exponent = std::min<qint64>(exponent * 10 + (text[i].unicode() - '0'), 1'000'000'000);
    }
    if (exponentDigits == 0)
        return false;
    clean.order += negative ? -exponent : exponent;
    return true;
}

std::optional<double> ValueOf(const CleanNumber& clean)
{
    const std::string& text = clean.text;
    double value = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ptr != text.data() + text.size())
        return std::nullopt;
    if (res.ec == std::errc::result_out_of_range) {
        // Beyond the double range: an infinity, which the callers refuse or
        // report as an overflow; below it: zero.
        const double magnitude = clean.order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return text.front() == '-' ? -magnitude : magnitude;
    }
    if (res.ec != std::errc())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Blanks are spaces only: a tab or any other white space is not a number.
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    CleanNumber clean;
    if (ReadMantissa(text, i, clean) == 0)
        return std::nullopt;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (!ReadExponent(text, i, clean))
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    return ValueOf(clean);
}

QString RightAligned(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

}  // namespace rm9
