// The chart's series of one channel: edits of its line's points, each asking
// the chart for the redraw it needs (see ChartLineSeries.h).

#include "channels/ChartLineSeries.h"

#include "channels/ChartView.h"
#include "channels/FilterSeries.h"

namespace rm9::channels {

void ChartLineSeries::Append(double x, double y)
{
    PointStore& points = line_.Points();
    // The first point has no predecessor, so it stands in as its own: Append(5, y) on an empty
    // line asks about 5 to 5.
    const double previousX = points.Count() > 0 ? points.LastX() : x;
    points.Append(x, y);
    // A frame reads the points when it is drawn, so one already pending takes this point in too.
    // NewPoints leaves mustDraw_ alone, so the frame may still be skipped or redraw only the
    // changed box.
    if (Active() && !chart_.ReplotPending() && chart_.Shows(previousX, x))
        chart_.RequestRedraw(RedrawCause::NewPoints);
}

void ChartLineSeries::Clear()
{
    line_.Points().Clear();
    ReturnFreedMemory();
    Changed();
}

void ChartLineSeries::SetY(qsizetype i, double y)
{
    line_.Points().SetY(i, y);
    Changed();
}

void ChartLineSeries::ReplaceSorted(std::vector<Point> points)
{
    line_.Points().ReplaceSorted(std::move(points));
    Changed();
}

void ChartLineSeries::TakePoints(PointStore& points)
{
    line_.Points().TakePoints(points);
    Changed();
}

std::vector<double> ChartLineSeries::AllY() const
{
    return line_.Points().AllY();
}

void ChartLineSeries::SetAllY(const std::vector<double>& ys)
{
    // One request covers the whole set, where SetY makes one for each point.
    line_.Points().SetAllY(ys);
    Changed();
}

bool ChartLineSeries::SmoothInPlace(int a)
{
    SmoothStore(line_.Points(), a);
    Changed();
    return true;
}

void ChartLineSeries::SetActive(bool active)
{
    if (line_.visible() == active)
        return;
    line_.setVisible(active);
    // Changed() would not do here: it asks for nothing once the line is hidden, and hiding needs a
    // redraw too.
    chart_.RequestRedraw(RedrawCause::UserAction);
}

void ChartLineSeries::Changed()
{
    // Edits to a hidden line can wait, as SetActive asks for a redraw when it is shown.
    if (Active())
        chart_.RequestRedraw(RedrawCause::Changed);
}

}  // namespace rm9::channels
