#include "channels/AxisRange.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace rm9::channels {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();
// The chart's limits (QCPRange::minRange, QCPRange::maxRange).
constexpr double kMinSpan = 1e-280;
constexpr double kMaxMagnitude = 1e250;

// The rule by which the chart's axis takes a range or keeps its old one.
bool AxisTakes(ValueRange r)
{
    const double span = std::fabs(r.lower - r.upper);
    return r.lower > -kMaxMagnitude && r.upper < kMaxMagnitude && span > kMinSpan && span < kMaxMagnitude
        && !(r.lower > 0 && std::isinf(r.upper / r.lower)) && !(r.upper < 0 && std::isinf(r.lower / r.upper));
}

TEST(FiniteKeyRange, PassesOverKeysThatAreNotFinite)
{
    struct Case {
        std::vector<double> keys;
        std::optional<ValueRange> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{kNaN, kNaN}, std::nullopt},
        {{-kInf, kInf}, std::nullopt},
        {{2}, ValueRange{2, 2}},
        {{1, 2, 3}, ValueRange{1, 3}},
        {{1, 5, kNaN}, ValueRange{1, 5}},
        {{-kInf, kDenormal, 4, kInf, kNaN, kNaN}, ValueRange{kDenormal, 4}},
    };
    for (const Case& c : cases) {
        const auto r = FiniteKeyRange(c.keys.begin(), c.keys.end(), [](double k) { return k; });
        ASSERT_EQ(r.has_value(), c.expected.has_value()) << c.keys.size();
        if (r) {
            EXPECT_EQ(r->lower, c.expected->lower);
            EXPECT_EQ(r->upper, c.expected->upper);
        }
    }
}

TEST(DrawableRange, IsTakenByTheAxisAndShowsTheData)
{
    struct Case {
        ValueRange data;
        ValueRange expected;
    };
    const Case cases[] = {
        {{10, 50}, {10, 50}},                               // ordinary data unchanged
        {{7, 7}, {6.5, 7.5}},                               // one X: one unit around it
        {{-3, -3}, {-3.5, -2.5}},
        {{kDenormal, 100}, {0, 100}},                       // ratio would overflow
        {{-100, -kDenormal}, {-100, 0}},
        {{0, kDenormal}, {-0.5, 0.5}},                      // span too small to draw
        {{1e-300, 2e-300}, {-0.5, 0.5}},
        {{-1e300, 1e300}, {-kMaxMagnitude / 4, kMaxMagnitude / 4}},  // beyond the axis: cut
        {{1e12, 1e12}, {1e12 - 1000, 1e12 + 1000}},
    };
    for (const Case& c : cases) {
        const ValueRange r = DrawableRange(c.data, kMinSpan, kMaxMagnitude);
        EXPECT_TRUE(AxisTakes(r)) << c.data.lower << " " << c.data.upper;
        EXPECT_DOUBLE_EQ(r.lower, c.expected.lower) << c.data.lower << " " << c.data.upper;
        EXPECT_DOUBLE_EQ(r.upper, c.expected.upper) << c.data.lower << " " << c.data.upper;
    }
    // Far out, the span is still drawable.
    EXPECT_TRUE(AxisTakes(DrawableRange({1e300, 1e300}, kMinSpan, kMaxMagnitude)));
    EXPECT_TRUE(AxisTakes(DrawableRange({-1e300, -1e300}, kMinSpan, kMaxMagnitude)));
}

// Exact decades, whatever the C library's pow does: steps built on them stay round.
TEST(PowerOfTen, IsTheLiteralsValue)
{
    const double literals[] = {1e-300, 1e-30, 1e-22, 1e-9, 1e-8, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1,
                               1,      10,    1e5,   1e15, 1e22, 1e23, 1e300};
    const int exponents[] = {-300, -30, -22, -9, -8, -5, -4, -3, -2, -1, 0, 1, 5, 15, 22, 23, 300};
    for (size_t i = 0; i < std::size(literals); ++i)
        EXPECT_EQ(PowerOfTen(exponents[i]), literals[i]) << exponents[i];
}

// While a run records, the view ends on the next round step past the newest
// point: a step of at least a fortieth of the span, never the newest itself.
TEST(RecordingUpperBound, IsTheNextRoundStepPastTheNewestPoint)
{
    struct Case {
        double lower;
        double newest;
        double expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, 150, 155},             // a fortieth is 3.75: steps of 5
        {0, 155, 160},             // on a step: the next one
        {0, 159.999, 160},
        {128, 328, 330},           // a history before the run: 5 is a fortieth of 200
        {0, 0.016, 0.0165},        // the first point of a run
        {-50, -10, -9},            // a step of 1
        {0, 1'000'000, 1'050'000},  // the longest run: steps of 50 000 s
        {5, 5, 5},                 // no span: the point itself
        {0, inf, inf},
        {std::nan(""), 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RecordingUpperBound(c.lower, c.newest), c.expected) << c.lower << " " << c.newest;
    // The view stays put while points come within a step.
    for (double x = 150; x < 155; x += 0.128)
        EXPECT_EQ(RecordingUpperBound(0, x), 155) << x;
}

}  // namespace
}  // namespace rm9::channels
