#pragma once

// The one order of X in every series, store, journal and file: numbers
// ascending, NaN after every number. A plain `<` on NaN is no order at all and
// would make sorting and searching undefined.

#include "channels/Series.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rm9::channels {

// Whether X `a` comes before X `b`.
inline bool XBefore(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return a < b;
}

// The same for points: a strict weak order for sorts and binary searches.
inline bool PointXBefore(const Point& a, const Point& b)
{
    return XBefore(a.x, b.x);
}

// Inserts `p` after the last point whose X is not after its own, so a point
// with the greatest X goes to the end: the series' rule for a new point.
inline void InsertInXOrder(std::vector<Point>& points, Point p)
{
    if (points.empty() || !PointXBefore(p, points.back())) {
        points.push_back(p);
        return;
    }
    points.insert(std::upper_bound(points.begin(), points.end(), p, PointXBefore), p);
}

}  // namespace rm9::channels
