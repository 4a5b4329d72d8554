#pragma once

// ChartViewPolicy: which horizontal range the chart shows: the whole of the
// shown data (following new points), a chosen width following the newest
// point, or a range fixed where the user left it (looking back). Plain
// numbers only: the widget feeds it the data's X extent and the user's moves.

#include "channels/AxisRange.h"

#include <optional>

namespace rm9::channels {

class ChartViewPolicy {
public:
    enum class XView {
        Whole,      // every shown point, following new ones
        FollowEnd,  // a chosen width ending at the newest point
        Fixed,      // where the user left it: looking back
    };

    // minSpan, maxMagnitude: what the axis can draw (see DrawableRange).
    ChartViewPolicy(double minSpan, double maxMagnitude) : minSpan_(minSpan), maxMagnitude_(maxMagnitude) {}

    XView View() const { return view_; }
    // The range to show before a frame, for the finite X extent of the shown
    // points (none: no point shown); none: the axis keeps its range. While a
    // run records, the whole view reaches to the next round step past the
    // newest point (see RecordingUpperBound).
    std::optional<ValueRange> RangeToShow(const std::optional<ValueRange>& data, bool recording) const;
    // The user moved the view to `shown`: still reaching the newest point
    // (newestX) it follows it, with the same width and gap; else it is fixed.
    void UserMoved(ValueRange shown, std::optional<double> newestX);
    // Before a zoom that redraws at once: its range is kept as it is.
    void Fix() { view_ = XView::Fixed; }
    // Back to the whole, following view.
    void Reset() { view_ = XView::Whole; }
    // Whether a point appended at x after one at previousX can change what
    // a view ending at viewUpper shows.
    bool Shows(double previousX, double x, double viewUpper) const;

private:
    double minSpan_;
    double maxMagnitude_;
    XView view_ = XView::Whole;
    double followWidth_ = 0;
    double followGap_ = 0;
};

}  // namespace rm9::channels
