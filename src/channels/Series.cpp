#include "channels/Series.h"

#include "channels/PointStore.h"

#include <algorithm>
#include <cmath>

namespace rm9::channels {

void Series::Assign(const Series& source)
{
    // The source is in ascending X already, so appending in its order is a copy.
    ReplaceSorted(source.Points());
}

std::vector<Point> Series::Points() const
{
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(Count()));
    for (qsizetype i = 0; i < Count(); ++i)
        points.push_back({X(i), Y(i)});
    return points;
}

void Series::TakePoints(PointStore& points)
{
    std::vector<Point> copy;
    copy.reserve(static_cast<size_t>(points.Count()));
    for (size_t c = 0; c < points.ChunkCount(); ++c)
        copy.insert(copy.end(), points.ChunkPoints(c), points.ChunkPoints(c) + points.ChunkLength(c));
    points.Clear();
    ReplaceSorted(std::move(copy));
}

std::vector<double> Series::AllY() const
{
    std::vector<double> ys;
    ys.reserve(static_cast<size_t>(Count()));
    for (qsizetype i = 0; i < Count(); ++i)
        ys.push_back(Y(i));
    return ys;
}

void Series::SetAllY(const std::vector<double>& ys)
{
    for (qsizetype i = 0; i < Count() && i < static_cast<qsizetype>(ys.size()); ++i)
        SetY(i, ys[static_cast<size_t>(i)]);
}

namespace {
// Strict weak order on X with NaN after every number (a plain `<` on NaN is no
// order at all and would make the sort undefined).
bool XLess(const Point& a, const Point& b)
{
    const bool aNan = std::isnan(a.x);
    const bool bNan = std::isnan(b.x);
    if (aNan || bNan)
        return !aNan && bNan;
    return a.x < b.x;
}
}  // namespace

void StableSortByX(std::vector<Point>& points)
{
    if (!std::is_sorted(points.begin(), points.end(), XLess))
        std::stable_sort(points.begin(), points.end(), XLess);
}

void VectorSeries::Append(double x, double y)
{
    const Point p{x, y};
    if (points_.empty() || !XLess(p, points_.back())) {
        points_.push_back(p);
        return;
    }
    const auto at = std::upper_bound(points_.begin(), points_.end(), p, XLess);
    points_.insert(at, p);
}

}  // namespace rm9::channels
