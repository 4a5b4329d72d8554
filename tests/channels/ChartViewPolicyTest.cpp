// The chart's horizontal view policy, without a chart: which range each view
// shows for the data, how the user's moves choose the view, and which new
// points can change what is shown.

#include "channels/ChartViewPolicy.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace rm9::channels {
namespace {

using XView = ChartViewPolicy::XView;
constexpr double kMinSpan = 1e-280;  // what the plot's axes can draw
constexpr double kMaxMagnitude = 1e250;

struct RangeCase {
    const char* name;
    std::function<void(ChartViewPolicy&)> moves;  // what the user did first
    std::optional<ValueRange> data;               // the shown points' X extent
    bool recording;
    XView view;
    std::optional<ValueRange> shown;  // none: the axis keeps its range
};

class ViewRanges : public testing::TestWithParam<RangeCase> {};

TEST_P(ViewRanges, EachViewShowsItsRange)
{
    const RangeCase& c = GetParam();
    ChartViewPolicy policy(kMinSpan, kMaxMagnitude);
    if (c.moves)
        c.moves(policy);
    EXPECT_EQ(policy.View(), c.view);
    const std::optional<ValueRange> shown = policy.RangeToShow(c.data, c.recording);
    ASSERT_EQ(shown.has_value(), c.shown.has_value());
    if (shown) {
        EXPECT_DOUBLE_EQ(shown->lower, c.shown->lower);
        EXPECT_DOUBLE_EQ(shown->upper, c.shown->upper);
    }
}

const auto kFollow = [](ChartViewPolicy& p) { p.UserMoved({60, 110}, 100.0); };  // 50 wide, 10 past the newest
const auto kLookBack = [](ChartViewPolicy& p) { p.UserMoved({20, 50}, 100.0); };

INSTANTIATE_TEST_SUITE_P(Views, ViewRanges, testing::Values(
    RangeCase{"WholeShowsAllTheData", {}, ValueRange{0, 100}, false, XView::Whole, ValueRange{0, 100}},
    RangeCase{"WholeWhileRecordingEndsOnTheNextRoundStep", {}, ValueRange{0, 36.5}, true, XView::Whole,
              ValueRange{0, 37}},
    RangeCase{"WholeOfOneXIsMadeDrawable", {}, ValueRange{5, 5}, false, XView::Whole, ValueRange{4.5, 5.5}},
    RangeCase{"NothingShownKeepsTheAxis", {}, std::nullopt, false, XView::Whole, std::nullopt},
    RangeCase{"ReachingTheNewestPointFollowsIt", kFollow, ValueRange{0, 200}, false, XView::FollowEnd,
              ValueRange{160, 210}},
    RangeCase{"FollowingWithNothingShownKeepsTheAxis", kFollow, std::nullopt, false, XView::FollowEnd,
              std::nullopt},
    RangeCase{"BackInTimeIsFixed", kLookBack, ValueRange{0, 200}, true, XView::Fixed, std::nullopt},
    RangeCase{"MovedWithNoPointIsFixed", [](ChartViewPolicy& p) { p.UserMoved({0, 10}, std::nullopt); },
              ValueRange{0, 200}, false, XView::Fixed, std::nullopt},
    RangeCase{"ResetIsWholeAgain", [](ChartViewPolicy& p) { kLookBack(p); p.Reset(); }, ValueRange{0, 200}, false,
              XView::Whole, ValueRange{0, 200}},
    RangeCase{"AZoomIsFixedBeforeItIsJudged", [](ChartViewPolicy& p) { p.Fix(); }, ValueRange{0, 200}, false,
              XView::Fixed, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartViewPolicy, OnlyPointsBeyondALookBackViewAfterOneBeyondItCannotShow)
{
    struct Case {
        bool lookingBack;
        double previousX, x;
        bool shows;
    };
    const Case cases[] = {
        {true, 60, 61, false},   // both beyond the view's end at 50
        {true, 40, 61, true},    // the stroke to it crosses the view
        {true, 60, 45, true},    // a late point into the view
        {true, 50, 51, true},    // from the very edge
        {false, 60, 61, true},   // the whole view follows every point
    };
    for (const Case& c : cases) {
        ChartViewPolicy policy(kMinSpan, kMaxMagnitude);
        policy.UserMoved(c.lookingBack ? ValueRange{20, 50} : ValueRange{60, 110}, 100.0);
        EXPECT_EQ(policy.Shows(c.previousX, c.x, 50), c.shows) << c.previousX << " -> " << c.x;
    }
}

}  // namespace
}  // namespace rm9::channels
