/*
 * Pins down how numbers are written as text and read back. FixedText gives a set number of
 * decimals and changes to an exponent form when the integer part needs more digits than the
 * precision allows. GeneralExponentText and ScientificText write exponent forms directly, the
 * latter from a long double. These writers take the decimal separator as an argument, whereas
 * ParseNumber accepts only the point.
 */
#include "common/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace rm9 {
namespace {

struct FixedCase {
    double value;
    int precision;
    int decimals;
    const char* dot;
    const char* comma;
};

class FixedTextTest : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedTextTest, FormatsWithEitherSeparator)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(FixedText(c.value, c.precision, c.decimals, QLatin1Char('.')), QString::fromUtf8(c.dot));
    EXPECT_EQ(FixedText(c.value, c.precision, c.decimals, QLatin1Char(',')), QString::fromUtf8(c.comma));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases, FixedTextTest, testing::Values(
    // value text of a reading: 7 significant digits, 3 decimals
    FixedCase{7.0, 7, 3, "7.000", "7,000"},
    FixedCase{1234.5678, 7, 3, "1234.568", "1234,568"},
    FixedCase{12345.678, 7, 3, "12345.680", "12345,680"},
    FixedCase{-3.25, 7, 3, "-3.250", "-3,250"},
    FixedCase{0.0005, 7, 3, "0.001", "0,001"},
    FixedCase{-0.0004, 7, 3, "0.000", "0,000"},
    FixedCase{9999999.4, 7, 3, "9999999.000", "9999999,000"},
    FixedCase{9999999.6, 7, 3, "1E7", "1E7"},
    FixedCase{12345678.0, 7, 3, "1.234568E7", "1,234568E7"},
    FixedCase{std::numeric_limits<double>::quiet_NaN(), 7, 3, "NaN", "NaN"},
    FixedCase{kInf, 7, 3, "+Inf", "+Inf"},
    FixedCase{-kInf, 7, 3, "-Inf", "-Inf"},
    // write-back (8, 2), graph files (10, 2/3), remaining time (12, 2)
    FixedCase{0.0, 8, 2, "0.00", "0,00"},
    FixedCase{4000.0, 8, 2, "4000.00", "4000,00"},
    FixedCase{123456789.0, 8, 2, "1.2345679E8", "1,2345679E8"},
    FixedCase{12.5, 10, 2, "12.50", "12,50"},
    FixedCase{123.4567, 10, 3, "123.457", "123,457"},
    FixedCase{12345678901.0, 10, 2, "1.23456789E10", "1,23456789E10"},
    FixedCase{995.5, 12, 2, "995.50", "995,50"},
    FixedCase{1.0625, 10, 3, "1.063", "1,063"},    // exact tie: away from zero
    FixedCase{-1.0625, 10, 3, "-1.063", "-1,063"},
    FixedCase{0.996, 7, 2, "1.00", "1,00"}));

TEST(GeneralExponentText, DropsTrailingZerosAndPlusSign)
{
    // 12345.6 is 1.23456E4, which four significant digits round to 1.235E4. When no decimals
    // remain, the separator goes as well.
    EXPECT_EQ(GeneralExponentText(12345.6, 4, QLatin1Char('.')), QStringLiteral("1.235E4"));
    EXPECT_EQ(GeneralExponentText(10000.0, 4, QLatin1Char('.')), QStringLiteral("1E4"));
    EXPECT_EQ(GeneralExponentText(-0.000125, 4, QLatin1Char(',')), QStringLiteral("-1,25E-4"));
}

struct ScientificCase {
    // A long double, so that a value reaches ScientificText without being rounded to double on the
    // way.
    long double value;
    const char* text;  // (3, 2) with '.'
};

class ScientificTextTest : public testing::TestWithParam<ScientificCase> {};

TEST_P(ScientificTextTest, FormatsTheExtendedValueItself)
{
    EXPECT_EQ(ScientificText(GetParam().value, 3, 2, QLatin1Char('.')), QString::fromUtf8(GetParam().text));
}

// Rounding up may carry into the exponent: 9.996E99 becomes 1.00E+100, with three exponent digits
// where two are the least.
INSTANTIATE_TEST_SUITE_P(Cases, ScientificTextTest, testing::Values(
    ScientificCase{0.0012395L, "1.24E-03"},
    ScientificCase{0.0L, "0.00E+00"},
    ScientificCase{-5.995, "-6.00E+00"},        // the double 5.995 lies above the tie
    ScientificCase{9.996e99L, "1.00E+100"},
    ScientificCase{1.0625L, "1.06E+00"},        // rounds at the third digit
    ScientificCase{1.125L, "1.13E+00"},         // an exact tie: away from zero
    ScientificCase{-1.125L, "-1.13E+00"},
    // Extended products just below a decimal tie: a cast to double first
    // would round them up to the tie (5995 x 0.001 is 5.99499999999999999989...)
    ScientificCase{5995.0L * 0.001L, "5.99E+00"},
    ScientificCase{-5995.0L * 0.001L, "-5.99E+00"},
    ScientificCase{1235.0L * 0.001L, "1.23E+00"},
    ScientificCase{4445.0L * 0.001L, "4.44E+00"}));

TEST(ScientificText, CommaSeparator)
{
    // Without the L suffix this is the double nearest to -5.995, so it rounds to 6.00, unlike the
    // product 5995.0L * 0.001L.
    EXPECT_EQ(ScientificText(-5.995, 3, 2, QLatin1Char(',')), QStringLiteral("-6,00E+00"));
}

struct ParseCase {
    const char* text;
    bool valid;
    // Compared only when valid is true; the 0 of a refused case is a filler.
    double value;
};

class ParseNumberTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, FollowsTheNumberRule)
{
    const ParseCase& c = GetParam();
    const auto parsed = ParseNumber(QString::fromUtf8(c.text));
    // Stops the test on a mismatch, so an empty optional is not read below.
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
}

// At least one digit is needed before or after the point, and one after the E. A huge exponent is
// no error: the result goes to infinity or zero, so a caller needing a finite value must check for
// it. Mantissa and exponent count together: 0.000001e315 is 1e309, above the largest double, and
// 123456e-330 is about 1.2e-325, below half the smallest one.
INSTANTIATE_TEST_SUITE_P(Cases, ParseNumberTest, testing::Values(
    ParseCase{"1e3", true, 1000.0},
    ParseCase{" 12", true, 12.0},
    ParseCase{"12 ", false, 0},
    ParseCase{"1,5", false, 0},
    ParseCase{"", false, 0},
    ParseCase{"+", false, 0},
    ParseCase{"-", false, 0},
    ParseCase{".", false, 0},
    ParseCase{".5", true, 0.5},
    ParseCase{"5.", true, 5.0},
    ParseCase{"+4000", true, 4000.0},
    ParseCase{"-12.5", true, -12.5},
    ParseCase{"2E-2", true, 0.02},
    ParseCase{"1e", false, 0},
    ParseCase{"1e+", false, 0},
    ParseCase{"1.2.3", false, 0},
    ParseCase{"0x10", false, 0},
    // leading blanks are spaces only
    ParseCase{"  7", true, 7.0},
    ParseCase{"\t1", false, 0},
    ParseCase{" \t1", false, 0},
    ParseCase{"\n1", false, 0},
    ParseCase{"\xC2\xA0" "1", false, 0},  // no-break space
    // beyond the double range: an infinity of the sign, below it: zero
    ParseCase{"1e999", true, std::numeric_limits<double>::infinity()},
    ParseCase{"1e400", true, std::numeric_limits<double>::infinity()},
    ParseCase{"-1e400", true, -std::numeric_limits<double>::infinity()},
    ParseCase{"0.000001e315", true, std::numeric_limits<double>::infinity()},
    ParseCase{"1e-400", true, 0.0},
    ParseCase{"-1e-400", true, -0.0},
    ParseCase{"123456e-330", true, 0.0},
    ParseCase{"1e99999999999999999999", true, std::numeric_limits<double>::infinity()},
    ParseCase{"1e-99999999999999999999", true, 0.0},
    ParseCase{"0e99999", true, 0.0},
    ParseCase{"1.7976931348623157e308", true, 1.7976931348623157e308}));

TEST(RightAligned, PadsButNeverCuts)
{
    // Width 5 leaves three spaces in front of two letters.
    EXPECT_EQ(RightAligned(QStringLiteral("ab"), 5), QStringLiteral("   ab"));
    EXPECT_EQ(RightAligned(QStringLiteral("abcdef"), 5), QStringLiteral("abcdef"));
}

}  // namespace
}  // namespace rm9
