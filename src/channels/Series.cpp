/*
 * Builds the whole-series operations on the virtual Count, X, Y, SetY and ReplaceSorted, so a
 * series must override them only to be faster. Assign and TakePoints both gather points in a
 * vector and hand it to ReplaceSorted, which relies on their ascending X. StableSortByX gives
 * unsorted points that order.
 */
#include "channels/Series.h"

#include "channels/PointStore.h"
#include "channels/XOrder.h"

#include <algorithm>
#include <cmath>

namespace rm9::channels {

// Points() finishes its copy before anything is replaced, so assigning a series to itself keeps
// its points.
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

void Series::ForEachSpan(qsizetype first, qsizetype last, const PointSpanVisitor& visit) const
{
    if (const PointStore* store = Store()) {
        store->ForEachSpan(first, last, visit);
        return;
    }
    // Without a store, 600 points reach the visitor as runs of 256, 256 and 88.
    constexpr qsizetype kCopied = 256;
    Point copy[kCopied];
    while (first < last) {
        const qsizetype n = std::min(kCopied, last - first);
        for (qsizetype i = 0; i < n; ++i)
            copy[i] = {X(first + i), Y(first + i)};
        visit(copy, n);
        first += n;
    }
}

void Series::TakePoints(PointStore& points)
{
    std::vector<Point> copy;
    copy.reserve(static_cast<size_t>(points.Count()));
    points.ForEachSpan(0, points.Count(),
                       [&copy](const Point* run, qsizetype n) { copy.insert(copy.end(), run, run + n); });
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
    // Stops at the shorter of the two: surplus values are ignored, and points without a value keep
    // their Y.
    for (qsizetype i = 0; i < Count() && i < static_cast<qsizetype>(ys.size()); ++i)
        SetY(i, ys[static_cast<size_t>(i)]);
}

void StableSortByX(std::vector<Point>& points)
{
    // Points already in order cost one pass and no sort buffer.
    if (!std::is_sorted(points.begin(), points.end(), PointXBefore))
        std::stable_sort(points.begin(), points.end(), PointXBefore);
}

void VectorSeries::Append(double x, double y)
{
    InsertInXOrder(points_, {x, y});
}

}  // namespace rm9::channels
