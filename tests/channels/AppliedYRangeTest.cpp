// AppliedYRange's checked assignments and ApplyYRange's rules for the Y/dY texts.

#include "channels/AppliedYRange.h"
#include "support/FakePrompts.h"

#include <gtest/gtest.h>

#include <vector>

namespace rm9::channels {
namespace {

// A range that records every assignment in order.
class RecordingRange final : public AppliedYRange {
public:
    // The starting bounds go straight into the fields, so the log holds only what a test's own
    // calls assign.
    RecordingRange(double min, double max) : min_(min), max_(max) {}
    double Minimum() const override { return min_; }
    double Maximum() const override { return max_; }
    QStringList log;

protected:
    // SetMinimum() checks the new bound before this is called, so a refused assignment leaves no
    // entry in the log; the tests of refusal rest on that.
    void StoreMinimum(double v) override
    {
        min_ = v;
        log << QStringLiteral("min=%1").arg(v);
    }
    void StoreMaximum(double v) override
    {
        max_ = v;
        log << QStringLiteral("max=%1").arg(v);
    }

private:
    double min_;
    double max_;
};

struct RangeCase {
    const char* name;
    const char* y;
    const char* dy;
    double min;
    double max;
    QStringList assignments;
};

class ApplyYRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(ApplyYRangeTest, AssignsInTheSafeOrder)
{
    const RangeCase& c = GetParam();
    RecordingRange range(-4000, 4000);
    testing_support::FakePrompts prompts;
    const YRangeEdits edits = ApplyYRange(range, prompts, QString::fromUtf8(c.y), QString::fromUtf8(c.dy), '.');
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('|').toStdString();
    EXPECT_FALSE(edits.dYText || edits.yText);
    EXPECT_EQ(range.Minimum(), c.min);
    EXPECT_EQ(range.Maximum(), c.max);
    EXPECT_EQ(range.log, c.assignments);
}

// Each case starts from -4000..4000, and the new bounds are the centre minus and plus the
// half-range. Minimum first is the usual order. WhollyAbove gives 9000..11000: a minimum of 9000
// would pass the old maximum of 4000 and be refused, so the maximum is raised first and assigned
// again after the minimum. TopEqualsMaximum, 3000 + 1000 = 4000, needs no such step.
// ExponentHalfRange accepts a leading blank: 12 - 1000 = -988 and 12 + 1000 = 1012.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyYRangeTest, testing::Values(
    RangeCase{"StartUp", "0", "4000", -4000, 4000, {"min=-4000", "max=4000"}},
    RangeCase{"Narrow", "100", "50", 50, 150, {"min=50", "max=150"}},
    RangeCase{"WhollyAbove", "10000", "1000", 9000, 11000, {"max=11000", "min=9000", "max=11000"}},
    RangeCase{"WhollyBelow", "-10000", "1000", -11000, -9000, {"min=-11000", "max=-9000"}},
    RangeCase{"TopEqualsMaximum", "3000", "1000", 2000, 4000, {"min=2000", "max=4000"}},
    RangeCase{"ZeroHalfRange", "5", "0", 5, 5, {"min=5", "max=5"}},
    RangeCase{"ExponentHalfRange", " 12", "1e3", -988, 1012, {"min=-988", "max=1012"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyYRange, BadCentreWritesBackTheCurrentCentreAndLeavesTheRange)
{
    RecordingRange range(50, 150);
    testing_support::FakePrompts prompts;
    // Both texts are bad, but the centre's error ends the call, so there is one box and no dY
    // text. "1,5" is refused even with ',' as the separator, which does shape the text written
    // back: (50 + 150) / 2 gives "100,00".
    const YRangeEdits edits = ApplyYRange(range, prompts, QStringLiteral("1,5"), QStringLiteral("bad"), ',');
    EXPECT_EQ(prompts.boxes, QStringList{QStringLiteral("Error: Ошибка ввода Y")});
    ASSERT_TRUE(edits.yText);
    EXPECT_EQ(*edits.yText, QStringLiteral("100,00"));
    EXPECT_FALSE(edits.dYText);
    EXPECT_TRUE(range.log.isEmpty());
}

TEST(ApplyYRange, BadHalfRangeWritesBackTheCurrentHalfRange)
{
    RecordingRange range(-4000, 4000);
    testing_support::FakePrompts prompts;
    // A trailing blank makes the half-range bad, though a leading blank is accepted before a
    // centre in the cases above. The value written back is (4000 - -4000) / 2 = 4000.
    const YRangeEdits edits = ApplyYRange(range, prompts, QStringLiteral("0"), QStringLiteral("12 "), '.');
    EXPECT_EQ(prompts.boxes, QStringList{QStringLiteral("Error: Ошибка ввода dY")});
    ASSERT_TRUE(edits.dYText);
    EXPECT_EQ(*edits.dYText, QStringLiteral("4000.00"));
    EXPECT_TRUE(range.log.isEmpty());
}

TEST(ApplyYRange, NegativeHalfRangeIsRefusedBeforeAnyBoundMoves)
{
    RecordingRange range(-4000, 4000);
    testing_support::FakePrompts prompts;
    // 10000 and -10 would give a minimum of 10010 above a maximum of 9990. Unlike an unreadable
    // text, a negative half-range is not replaced.
    const YRangeEdits edits = ApplyYRange(range, prompts, QStringLiteral("10000"), QStringLiteral("-10"), '.');
    EXPECT_EQ(prompts.boxes, QStringList{QStringLiteral("Error: ") + NegativeHalfRangeText()});
    EXPECT_FALSE(edits.dYText || edits.yText);
    EXPECT_TRUE(range.log.isEmpty());
}

// Texts that are numbers by their form but give no finite range: refused like
// texts that are not numbers, with the same message and write-back.
struct UnboundedCase {
    const char* name;
    const char* y;
    const char* dy;
    const char* box;
    const char* yBack;   // nullptr: Y is not written back
    const char* dYBack;  // nullptr: dY is not written back
};

class UnboundedRange : public testing::TestWithParam<UnboundedCase> {};

TEST_P(UnboundedRange, IsRefusedLikeATextThatIsNotANumber)
{
    const UnboundedCase& c = GetParam();
    RecordingRange range(50, 150);
    testing_support::FakePrompts prompts;
    const YRangeEdits edits = ApplyYRange(range, prompts, QString::fromUtf8(c.y), QString::fromUtf8(c.dy), '.');
    EXPECT_EQ(prompts.boxes, QStringList{QStringLiteral("Error: ") + QString::fromUtf8(c.box)});
    EXPECT_EQ(edits.yText.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.yBack ? c.yBack : "<none>"));
    EXPECT_EQ(edits.dYText.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.dYBack ? c.dYBack : "<none>"));
    EXPECT_TRUE(range.log.isEmpty());
}

// 1e400 is beyond the largest double, about 1.8e308. In TopOverflows both texts are finite but
// 1e308 + 1e308 is not, and the error names the half-range. A tab before the number is refused,
// unlike a blank.
INSTANTIATE_TEST_SUITE_P(Cases, UnboundedRange, testing::Values(
    UnboundedCase{"CentreBeyondDouble", "1e400", "10", "Ошибка ввода Y", "100.00", nullptr},
    UnboundedCase{"NegativeCentreBeyondDouble", "-1e999", "10", "Ошибка ввода Y", "100.00", nullptr},
    UnboundedCase{"HalfRangeBeyondDouble", "0", "1e400", "Ошибка ввода dY", nullptr, "50.00"},
    UnboundedCase{"TopOverflows", "1e308", "1e308", "Ошибка ввода dY", nullptr, "50.00"},
    UnboundedCase{"BottomOverflows", "-1e308", "1e308", "Ошибка ввода dY", nullptr, "50.00"},
    UnboundedCase{"TabBeforeCentre", "\t100", "10", "Ошибка ввода Y", "100.00", nullptr},
    UnboundedCase{"TabBeforeHalfRange", "100", "\t10", "Ошибка ввода dY", nullptr, "50.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyYRange, RangesNearTheEndsOfTheDoubleRangeAreWrittenBackFinite)
{
    // 1e308 +- 7e307 is finite; its centre must not overflow when written back.
    RecordingRange range(-4000, 4000);
    testing_support::FakePrompts prompts;
    ApplyYRange(range, prompts, QStringLiteral("1e308"), QStringLiteral("7e307"), '.');
    ASSERT_TRUE(prompts.boxes.isEmpty());
    EXPECT_EQ(range.Maximum(), 1e308 + 7e307);
    // The bad centre forces a write-back. The bounds are now 3e307 and 1.7e308; their plain sum
    // overflows, so a centre taken as (min + max) / 2 would be infinite. The text comes in
    // exponent form, not with two decimals.
    const YRangeEdits edits = ApplyYRange(range, prompts, QStringLiteral("bad"), QStringLiteral("1"), '.');
    ASSERT_TRUE(edits.yText);
    EXPECT_EQ(*edits.yText, QStringLiteral("1E308"));
}

TEST(AppliedYRange, RefusesAnAssignmentThatWouldInvertTheRange)
{
    RecordingRange range(0, 10);
    EXPECT_THROW(range.SetMinimum(11), std::runtime_error);
    EXPECT_THROW(range.SetMaximum(-1), std::runtime_error);
    EXPECT_TRUE(range.log.isEmpty());
    // Equal bounds are allowed; only a minimum above the maximum, or a maximum below the minimum,
    // is refused.
    range.SetMinimum(10);
    EXPECT_EQ(range.Minimum(), 10);
}

}  // namespace
}  // namespace rm9::channels
