// The per-column memory of a line's trace (see LineColumns.h).

#include "channels/LineColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rm9::channels {

void LineColumns::Follow(const PointStore& points)
{
    if (revision_ != points.Revision()) {
        columns_.clear();
        revision_ = points.Revision();
    }
}

qsizetype LineColumns::KeptEdge(size_t at, qsizetype lo, qsizetype last, double x, const PointStore& points)
{
    if (at >= columns_.size() || columns_[at].lo != lo || columns_[at].hi >= last)
        return -1;
    Column& column = columns_[at];
    if (column.tolerance < 0)
        return -1;
    if (!column.keepKnown) {
        // Read when the edge is first checked, not when the column is made:
        // a view drawn once never pays for it. The exact edge is within the
        // tolerance of hi while the edge's X is after keepFromX and not after
        // keepToX.
        const qsizetype before = column.hi - column.tolerance - 1;
        const qsizetype after = column.hi + column.tolerance;
        constexpr double kInf = std::numeric_limits<double>::infinity();
        column.keepFromX = before >= column.lo ? points.X(before) : -kInf;
        column.keepToX = after < points.Count() ? points.X(after) : kInf;
        column.keepKnown = true;
    }
    return PointStore::XBefore(column.keepFromX, x) && !PointStore::XBefore(column.keepToX, x) ? column.hi : -1;
}

double LineColumns::KeptMargin(size_t at, double x) const
{
    if (at >= columns_.size() || !columns_[at].keepKnown)
        return 0;
    const double margin = std::min(x - columns_[at].keepFromX, columns_[at].keepToX - x);
    return margin > 0 ? margin : 0;  // NaN too
}

bool ColumnTrace::GoesOn(quint64 pointsRevision, const PixelsKey& now, double viewLeft, double viewDirection,
                         int viewColumns, qsizetype viewFirst, qsizetype viewLast, double viewLower,
                         double viewUpper) const
{
    if (revision != pointsRevision || !(key == now) || left != viewLeft || direction != viewDirection
        || columns != viewColumns || first != viewFirst || viewLast <= lastLo)
        return false;
    const double moved = std::max(std::fabs(viewLower - lower), std::fabs(viewUpper - upper));
    // An edge is computed from the ends with a rounding of a few units in
    // the last place of their size: far less than this.
    const double rounding = 1e-9 * (std::fabs(viewLower) + std::fabs(viewUpper) + std::fabs(lower) + std::fabs(upper));
    return moved + rounding < margin;
}

LineColumns::Column& LineColumns::Slot(size_t at, qsizetype lo, qsizetype hi)
{
    if (at >= columns_.size())
        columns_.resize(at + 1);
    Column& column = columns_[at];
    if (column.lo != lo || column.hi != hi) {
        column = Column{};
        column.lo = lo;
        column.hi = hi;
    }
    return column;
}

void LineColumns::Set(size_t at, qsizetype lo, qsizetype hi, qsizetype tolerance)
{
    Column& column = Slot(at, lo, hi);
    column.tolerance = tolerance;
    column.keepKnown = false;
}

LineColumns::Column& LineColumns::Read(size_t at, qsizetype lo, qsizetype hi, const PointStore& points)
{
    // Valid while the store's revision is the one Follow saw: only points
    // appended after [lo, hi) can have come since.
    Column& column = Slot(at, lo, hi);
    if (!column.read) {
        column.extent = points.Extent(lo, hi);
        column.yFirst = points.YAtChunkStart(lo);
        column.yLast = points.YAtChunkEnd(hi - 1);
        column.read = true;
    }
    return column;
}

}  // namespace rm9::channels
