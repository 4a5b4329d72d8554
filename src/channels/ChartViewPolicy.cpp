// The chart's horizontal view policy: whole, following, looking back (see ChartViewPolicy.h).

#include "channels/ChartViewPolicy.h"

namespace rm9::channels {

std::optional<ValueRange> ChartViewPolicy::RangeToShow(const std::optional<ValueRange>& data, bool recording) const
{
    if (!data)
        return std::nullopt;
    switch (view_) {
    case XView::Whole: {
        // The axis ignores a range it cannot draw and would stop following
        // the data: the lines give finite X only, and the range is made
        // drawable (a single X, a denormal beside an ordinary number).
        const double upper = recording ? RecordingUpperBound(data->lower, data->upper) : data->upper;
        return DrawableRange({data->lower, upper}, minSpan_, maxMagnitude_);
    }
    case XView::FollowEnd:
        return ValueRange{data->upper + followGap_ - followWidth_, data->upper + followGap_};
    case XView::Fixed:
        break;
    }
    return std::nullopt;
}

void ChartViewPolicy::UserMoved(ValueRange shown, std::optional<double> newestX)
{
    if (newestX && shown.upper >= *newestX) {
        view_ = XView::FollowEnd;
        followWidth_ = shown.upper - shown.lower;
        followGap_ = shown.upper - *newestX;
    } else {
        view_ = XView::Fixed;
    }
}

bool ChartViewPolicy::Shows(double previousX, double x, double viewUpper) const
{
    // Looking back: points that arrive beyond the right edge of the view,
    // after a point that is beyond it too, change nothing on the screen.
    if (view_ != XView::Fixed)
        return true;
    return !(previousX > viewUpper && x >= previousX);
}

}  // namespace rm9::channels
