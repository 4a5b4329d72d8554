#pragma once

// The line tracer's geometry: mapping coordinates to pixels on a linear axis,
// and collecting a traced line as exact pixel coordinates (ExactLines) or as
// the whole pixels the screen shows (ScreenLines, which can go on from the
// trace it kept of the same points). Free of the plot library and of any
// display: it works on a PointStore and plain numbers, and is tested alone.

#include "channels/PointStore.h"

#include <QPolygon>
#include <QPolygonF>

#include <vector>

namespace rm9::channels {

// The coordinate-to-pixel mapping of a linear, not reversed axis, to the bit
// as the plot's axes compute it: origin + sign * t is the same as their
// t + origin and origin - t.
struct LinearMap {
    double lower = 0, size = 1, extent = 0, origin = 0, sign = 1;
    double operator()(double value) const { return origin + sign * ((value - lower) / size * extent); }
    bool operator==(const LinearMap&) const = default;
};

// The pixel a coordinate falls in (pixel i covers [i, i + 1), as the painter
// fills it for a thin line). A point far off the screen is kept within what
// an int holds; the stroke toward it keeps its direction wherever it crosses
// the screen unless it lies more than a billion pixels away.
inline int PixelOf(double v)
{
    constexpr double kFar = 1e9;
    v = v > kFar ? kFar : v >= -kFar ? v : -kFar;  // NaN (a zero-sized axis) too
    // floor(v), for |v| within an int, without a call on a baseline x86-64.
    const int truncated = static_cast<int>(v);
    return truncated - (v < truncated ? 1 : 0);
}

// Collects a traced line as it is stroked with antialiasing: exact pixel
// coordinates, split where the line breaks.
class ExactLines {
public:
    void Add(double x, double y) { line_.append(QPointF(x, y)); }
    void Break()
    {
        if (line_.size() > 1)
            out_.push_back(line_);
        line_.clear();
    }
    std::vector<QPolygonF> Take() { return std::move(out_); }

private:
    QPolygonF line_;
    std::vector<QPolygonF> out_;
};

// A trace of every point of a line on linear axes, kept for the next: while
// the axes and the points' revision stay, the pixels of the points traced
// stay too, and the next trace goes on from the point after them.
struct ScreenTrace {
    bool known = false;
    quint64 revision = 0;
    qsizetype from = 0;
    qsizetype to = 0;  // points [from, to) traced
    LinearMap x;
    LinearMap y;
    // The tracer's state after them: the open polygon and those closed.
    std::vector<QPoint> open;
    qsizetype openPoints = 0;
    std::vector<QPolygon> closed;
    // What the trace hands out (shared with the frames that hold it).
    std::vector<QPolygon> polygons;
};

// Collects a traced line as the screen shows it without antialiasing: each
// point taken to the pixel it falls in, points on the pixel before them left
// out, so a column of many points costs a stroke or two.
class ScreenLines {
public:
    // Where a trace stands part way through, to go on from later with the
    // polygons it made in the end (Resume): the polygons closed so far and
    // the open one's pixels so far. An open polygon of more than one point
    // is among those polygons (it is closed at a break or at the end); one
    // of a single point may not be, and is kept here.
    struct State {
        size_t closed = 0;
        size_t open = 0;
        qsizetype openPoints = 0;
        QPoint single;
    };

    ScreenLines() = default;
    // With the line's kept trace: points traced before are not traced again.
    explicit ScreenLines(ScreenTrace* trace) : trace_(trace) {}
    void Add(double x, double y) { AddPixel(QPoint(PixelOf(x), PixelOf(y))); }
    void AddPixel(QPoint q)
    {
        if (line_.empty() || line_.back() != q)
            line_.push_back(q);
        ++points_;
    }
    // Points one after another in memory, mapped by linear axes: the same
    // pixels as Add of each mapped point (or Break for a point not finite).
    void AddPoints(const Point* p, qsizetype n, const LinearMap& x, const LinearMap& y);
    // A lone point is no line, as with antialiasing; a line that falls on
    // one pixel is that pixel.
    void Break()
    {
        if (points_ > 1)
            out_.emplace_back(line_.cbegin(), line_.cend());
        line_.clear();  // keeps its capacity for the next line
        points_ = 0;
    }
    std::vector<QPolygon> Take() { return std::move(out_); }
    State Saved() const
    {
        return {out_.size(), line_.size(), points_, line_.empty() ? QPoint() : line_.front()};
    }
    // Goes on from `state` of the trace that made `made`, as if the points
    // traced up to it came again.
    void Resume(const State& state, const std::vector<QPolygon>& made)
    {
        out_.assign(made.cbegin(), made.cbegin() + static_cast<std::ptrdiff_t>(state.closed));
        line_.clear();
        if (state.openPoints > 1) {
            const QPolygon& open = made[state.closed];
            line_.assign(open.cbegin(), open.cbegin() + static_cast<qsizetype>(state.open));
        } else if (state.open == 1) {
            line_.push_back(state.single);
        }
        points_ = state.openPoints;
    }

    // Points [from, to) of the store, one after another, mapped by linear
    // axes, and the end of the line: all of them, or with the kept trace
    // those after the points it traced for the same axes and revision.
    void AddRun(const PointStore& s, qsizetype from, qsizetype to, const LinearMap& x, const LinearMap& y);

private:
    void AddChunks(const PointStore& s, qsizetype from, qsizetype to, const LinearMap& x, const LinearMap& y);

    ScreenTrace* trace_ = nullptr;
    std::vector<QPoint> line_;
    qsizetype points_ = 0;
    std::vector<QPolygon> out_;
};

}  // namespace rm9::channels
