// AppendFixedText (common/NumberBytes.h): the bytes of the graph text files'
// numbers, checked against FixedText, the general formatter.
#include "common/NumberBytes.h"

#include "common/Cp1251.h"
#include "common/NumberText.h"
#include "support/NastyNumbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace rm9 {
namespace {

// One call of AppendFixedText and the bytes it must add. A width of 0 means no padding, and text
// includes the padding spaces where there are any.
struct NumberCase {
    double value;
    int decimals;
    char separator;
    int width;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case. It
// has to stay in the namespace of NumberCase to be found.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.value << " with " << c.decimals << " decimals, '" << c.separator << "', width " << c.width;
}

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, WritesTheNumberTextForm)
{
    const NumberCase& c = GetParam();
    // The buffer starts non-empty to show that the function appends and that the width counts the
    // number alone: 1.50 in width 10 gets six spaces after the bracket.
    QByteArray out = "<";
    AppendFixedText(out, c.value, c.decimals, QLatin1Char(c.separator), c.width);
    EXPECT_EQ(out, QByteArray("<") + c.text);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// The digit limit explains the longest cases. 123456789.125 has nine integer digits, which leaves
// one decimal, and zeros fill the rest: 123456789.100. 12345678901.5 has eleven, so it becomes
// 1.234567890 times ten to the tenth, with the trailing zero dropped.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    ::testing::Values(
        NumberCase{12.5, 2, '.', 0, "12.50"},
        NumberCase{12.5, 2, ',', 0, "12,50"},
        NumberCase{-3.25, 3, '.', 0, "-3.250"},
        NumberCase{1.5, 2, '.', 10, "      1.50"},
        NumberCase{123.4567, 3, '.', 10, "   123.457"},
        // Exact halves round away from zero.
        NumberCase{0.125, 2, '.', 0, "0.13"},
        NumberCase{-0.125, 2, '.', 0, "-0.13"},
        NumberCase{999.9375, 3, ',', 0, "999,938"},
        NumberCase{9.5, 0, '.', 0, "10"},
        NumberCase{-99.5, 0, '.', 0, "-100"},
        NumberCase{0.5, 0, '.', 0, "1"},
        // Nothing left but zeros: no sign.
        NumberCase{-0.0, 2, '.', 0, "0.00"},
        NumberCase{-0.0004, 3, '.', 0, "0.000"},
        // Longer than the field: written whole.
        NumberCase{12345678.5, 3, '.', 10, "12345678.500"},
        // At most 10 significant digits, exponent form past 10 integer digits.
        NumberCase{123456789.125, 3, '.', 0, "123456789.100"},
        NumberCase{12345678901.5, 2, '.', 0, "1.23456789E10"},
        NumberCase{std::numeric_limits<double>::quiet_NaN(), 2, '.', 5, "  NaN"},
        NumberCase{-kInf, 3, '.', 0, "-Inf"}));

// The fast path must give FixedText's text for every value: exact halves,
// millisecond times, values across all magnitudes, both separators.
TEST(NumberText, MatchesFixedText)
{
    // Includes decimals that a double cannot hold exactly, such as 2.675, which is stored slightly
    // below the half, values that carry into a new digit, such as 9999999999.5, and
    // 4503599627370495.5, the largest double with a fraction.
    std::vector<double> values = {0.0, -0.0, 5e-324, -2.2250738585072014e-308, 1e-3, 0.005, 0.0005, 2.675,
                                  1.005, 99999999.995, 9999999.9995, 1e8, 1e7, 1e10, 9999999999.5,
                                  99999999.99499999, 4503599627370495.5, 1.7976931348623157e308};
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 1000; ++i) {
        // Sixteenths between -625000 and 625000 hit exact halves often: 2/16 = 0.125 is one at two
        // decimals, 1/16 = 0.0625 at three. The cast comes before the subtraction because the
        // generator's unsigned result would wrap below zero.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 20000001) - 10000000) / 16.0);
        values.push_back(static_cast<double>(random() % 100000000) / 1000.0);
        const double mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        // The exponent runs from -40 to 39, so the values reach from tiny fractions to beyond ten
        // integer digits, where the exponent form starts.
        values.push_back(std::ldexp(mantissa, static_cast<int>(random() % 80) - 40));
        // Any 64-bit pattern is a double, so this also brings in huge values and now and then a
        // NaN or an infinity.
        values.push_back(std::bit_cast<double>(random()));
    }
    for (const double value : values) {
        for (const int decimals : {0, 1, 2, 3}) {
            for (const char separator : {'.', ','}) {
                QByteArray out;
                AppendFixedText(out, value, decimals, QLatin1Char(separator));
                // The 10 is the limit on significant digits, which AppendFixedText applies without
                // being told. FixedText returns a QString, hence the conversion before the bytes
                // are compared.
                ASSERT_EQ(out, ToCp1251(FixedText(value, 10, decimals, QLatin1Char(separator))))
                    << value << " with " << decimals << " decimals";
            }
        }
    }
}

TEST(NumberText, MatchesFixedTextAtNastyValues)
{
    for (const double value : testing_support::NastyValues()) {
        for (const int decimals : {0, 1, 2, 3}) {
            for (const char separator : {'.', ','}) {
                // Unlike the test above, this one also compares padded output, with RightAligned
                // as the reference. Width 0 must add nothing.
                for (const int width : {0, 10}) {
                    QByteArray out = "<";
                    AppendFixedText(out, value, decimals, QLatin1Char(separator), width);
                    ASSERT_EQ(out, "<" + ToCp1251(RightAligned(FixedText(value, 10, decimals, QLatin1Char(separator)), width)))
                        << value << " with " << decimals << " decimals, width " << width;
                }
            }
        }
    }
}

}  // namespace
}  // namespace rm9
