/*
 * Pins down the six-byte Real48 format in both directions. FromValue must round a long double to
 * exactly the listed bytes, and FromBytes must read those bytes back to the listed value, so
 * neither direction is checked merely against the other. Further tests cover magnitudes that have
 * no place in the format and the special meaning of a zero exponent byte.
 */
#include "common/Errors.h"
#include "sensorarray/Real48.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rm9::sensorarray {
namespace {

struct ConversionCase {
    const char* name;
    // May need more precision than the format has; the stored field then holds the rounded result.
    long double value;   // converted into the format
    Real48::Bytes bytes; // exponent byte first
    long double stored;  // what the bytes hold
};

void PrintTo(const ConversionCase& c, std::ostream* os)
{
    *os << c.name;
}


class Real48Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Real48Conversion, RoundsIntoTheBytesAndReadsBackExactly)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(Real48::FromValue(c.value).RawBytes(), c.bytes);
    // Starts from the table's bytes, not from the result above, so matching errors in both
    // directions cannot cancel out. Equality is exact because a long double holds all 40
    // significand bits.
    EXPECT_EQ(Real48::FromBytes(c.bytes).Value(), c.stored);
}

// The significand has 39 stored bits after an implied leading 1.
const long double kUlp = std::ldexp(1.0L, -39);  // last place of the significand at 1

// The exponent byte is biased by 129 and the top bit of the last byte is the sign. 100 is 1.5625 *
// 2^6: 6 + 129 = 0x87, and 0.5625 * 128 = 0x48. The case just below the tie differs from it by
// 2^-63 and needs the 64-bit significand of an extended long double.
INSTANTIATE_TEST_SUITE_P(Table, Real48Conversion, testing::Values(
    ConversionCase{"Zero", 0.0L, {0, 0, 0, 0, 0, 0}, 0.0L},
    ConversionCase{"NegativeZero", -0.0L, {0, 0, 0, 0, 0, 0}, 0.0L},
    ConversionCase{"One", 1.0L, {0x81, 0, 0, 0, 0, 0}, 1.0L},
    ConversionCase{"MinusOne", -1.0L, {0x81, 0, 0, 0, 0, 0x80}, -1.0L},
    ConversionCase{"Hundred", 100.0L, {0x87, 0, 0, 0, 0, 0x48}, 100.0L},
    ConversionCase{"MinusTwelveAndAHalf", -12.5L, {0x84, 0, 0, 0, 0, 0xC8}, -12.5L},
    // 0.1 = 1.6 * 2^-4; 0.6 * 2^39 = 329853488332.8 rounds up to 0x4CCCCCCCCD
    ConversionCase{"OneTenth", 0.1L, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}, 0x4CCCCCCCCDp-39L * 0x1p-4L + 0x1p-4L},
    ConversionCase{"Smallest", std::ldexp(1.0L, -128), {0x01, 0, 0, 0, 0, 0}, std::ldexp(1.0L, -128)},
    ConversionCase{"Largest", std::ldexp(2.0L - kUlp, 126), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
                   std::ldexp(2.0L - kUlp, 126)},
    ConversionCase{"TieRoundsAwayFromZero", 1.0L + kUlp / 2, {0x81, 0x01, 0, 0, 0, 0}, 1.0L + kUlp},
    ConversionCase{"NegativeTieRoundsAwayFromZero", -(1.0L + kUlp / 2), {0x81, 0x01, 0, 0, 0, 0x80},
                   -(1.0L + kUlp)},
    ConversionCase{"BelowTieRoundsDown", 1.0L + kUlp / 2 - std::ldexp(1.0L, -63), {0x81, 0, 0, 0, 0, 0}, 1.0L},
    ConversionCase{"CarryRaisesExponent", 2.0L - kUlp / 4, {0x82, 0, 0, 0, 0, 0}, 2.0L},
    ConversionCase{"RoundsUpToSmallest", std::ldexp(1.0L - std::ldexp(1.0L, -42), -128), {0x01, 0, 0, 0, 0, 0},
                   std::ldexp(1.0L, -128)},
    ConversionCase{"UnderflowToZero", std::ldexp(1.0L, -129), {0, 0, 0, 0, 0, 0}, 0.0L},
    ConversionCase{"NegativeUnderflowToZero", -std::ldexp(1.5L, -130), {0, 0, 0, 0, 0, 0}, 0.0L}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

class Real48Overflow : public testing::TestWithParam<long double> {};

TEST_P(Real48Overflow, IsRefused)
{
    EXPECT_THROW(Real48::FromValue(GetParam()), FloatingPointOverflow);
}

// The limit applies after rounding: the second value is below 2^127 but carries up to it. NaN has
// no encoding and is refused with the same error.
INSTANTIATE_TEST_SUITE_P(Table, Real48Overflow, testing::Values(
    std::ldexp(1.0L, 127),
    std::ldexp(2.0L - kUlp / 4, 126),  // rounds up to 2^127
    1e39L,
    -1e39L,
    std::numeric_limits<long double>::infinity(),
    -std::numeric_limits<long double>::infinity(),
    std::numeric_limits<long double>::quiet_NaN()));

TEST(Real48, ZeroExponentIsZeroWhateverTheOtherBytes)
{
    // The last byte also has the sign bit set, which must not matter.
    const Real48 r = Real48::FromBytes({0, 0x12, 0x34, 0x56, 0x78, 0xFF});
    EXPECT_TRUE(r.IsZero());
    EXPECT_EQ(r.Value(), 0.0L);
}

}  // namespace
}  // namespace rm9::sensorarray
