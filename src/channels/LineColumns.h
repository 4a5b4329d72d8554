#pragma once

// LineColumns: what the tracer read of each pixel column of a line, kept for
// the next trace of the same points (their extent, first and last Y, the
// tolerance of the column's edge and its pixel rows). Free of the plot
// library and of any display; the tracer (ChannelLine) owns one a line.

#include "channels/LineTracer.h"
#include "channels/PointStore.h"

#include <array>
#include <vector>

namespace rm9::channels {

// What a column's pixel rows depend on besides its points: the vertical
// axis's range and the axes' rectangle.
struct PixelsKey {
    double lower = 0;
    double upper = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelsKey&) const = default;
};

class LineColumns {
public:
    // What a trace read of one pixel column, the points [lo, hi): kept for
    // the next trace, which reads nothing again while the column holds the
    // same points and they have not changed (points appended after them
    // change nothing).
    struct Column {
        qsizetype lo = 0;
        qsizetype hi = 0;
        bool read = false;  // extent, yFirst and yLast hold
        YExtent extent;
        double yFirst = 0;
        double yLast = 0;
        // The column's right edge hi may stay while the exact edge is within
        // `tolerance` points of it, that is while the edge's X is in
        // (keepFromX, keepToX] (read once, when first needed).
        qsizetype tolerance = -1;
        bool keepKnown = false;
        double keepFromX = 0;
        double keepToX = 0;
        // The pixel rows of yFirst, the least and greatest Y and yLast, for
        // the vertical axis pixelsFor (kept across traces while it holds).
        bool pixelsKnown = false;
        PixelsKey pixelsFor;
        std::array<int, 4> pixels{};
    };

    // Forgets every column when the points changed other than by appending.
    void Follow(const PointStore& points);
    // The right edge of column `at` as the last trace left it, if that
    // column began at lo, ended before last and may keep its edge while the
    // exact edge is at X x; -1 otherwise.
    qsizetype KeptEdge(size_t at, qsizetype lo, qsizetype last, double x, const PointStore& points);
    // How far the exact edge of column `at`, now at X x, may move and the
    // column keep its edge (KeptEdge gave it): 0 when not known.
    double KeptMargin(size_t at, double x) const;
    // Column `at` is the points [lo, hi), whose edge may stay while the
    // exact edge is within `tolerance` points of hi.
    void Set(size_t at, qsizetype lo, qsizetype hi, qsizetype tolerance);
    // Column `at` holding the points [lo, hi), read from the store unless
    // it was already.
    Column& Read(size_t at, qsizetype lo, qsizetype hi, const PointStore& points);
    // The column's four pixel rows for the vertical axis `yPixel` (keyed by `key`).
    template <typename Map>
    static const std::array<int, 4>& Pixels(Column& column, const Map& yPixel, const PixelsKey& key);

private:
    Column& Slot(size_t at, qsizetype lo, qsizetype hi);

    std::vector<Column> columns_;
    quint64 revision_ = 0;
};

// A line's last trace by columns on the screen, kept for the next. A
// column's exact edge lies between the view's ends (at a fixed share of the
// way), so it moves no farther than the farther of them. While the points'
// revision, the vertical axis, the view's left end and its pixel columns
// stay, and the ends have moved less than `margin` (the least any kept edge
// may move, see KeptMargin) since it was measured, every column but the last
// keeps its points and its pixels: the next trace goes on from the tracer's
// state before the last column. Every other trace forgets it (it may change
// the columns' edges).
struct ColumnTrace {
    bool known = false;
    quint64 revision = 0;
    PixelsKey key;
    double left = 0;
    double direction = 1;
    int columns = 0;
    qsizetype first = 0;
    double lower = 0, upper = 0;  // the view's ends when `margin` was measured
    double margin = 0;
    qsizetype lastLo = 0;  // the last column's first point
    ScreenLines::State beforeLast;
    std::vector<QPolygon> made;  // the polygons of the trace (or of one that went on from it)
    // Whether a trace of the view (lower, upper) may go on from it, when it
    // is the line's last trace (`known` was set).
    bool GoesOn(quint64 pointsRevision, const PixelsKey& now, double viewLeft, double viewDirection, int viewColumns,
                qsizetype viewFirst, qsizetype viewLast, double viewLower, double viewUpper) const;
};

template <typename Map>
const std::array<int, 4>& LineColumns::Pixels(Column& column, const Map& yPixel, const PixelsKey& key)
{
    if (!column.pixelsKnown || !(column.pixelsFor == key)) {
        const YExtent& e = column.extent;
        column.pixels = {PixelOf(yPixel(std::isfinite(column.yFirst) ? column.yFirst : e.min)),
                         PixelOf(yPixel(e.min)), PixelOf(yPixel(e.max)),
                         PixelOf(yPixel(std::isfinite(column.yLast) ? column.yLast : e.max))};
        column.pixelsFor = key;
        column.pixelsKnown = true;
    }
    return column.pixels;
}

}  // namespace rm9::channels
