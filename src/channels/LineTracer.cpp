// The screen tracer's loops: a run of points to whole pixels, and a run that
// goes on from the trace kept of the same points (see LineTracer.h).

#include "channels/LineTracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rm9::channels {

// In one tight loop for the lines of a few thousand points that every frame
// of a live run traces again.
void ScreenLines::AddPoints(const Point* p, qsizetype n, const LinearMap& x, const LinearMap& y)
{
    // Written in place and kept when it differs from the pixel before
    // it, without a branch that the pixels' pattern would mislead.
    size_t size = line_.size();
    line_.resize(size + static_cast<size_t>(n));
    QPoint* out = line_.data();
    int lastX = size > 0 ? out[size - 1].x() : std::numeric_limits<int>::min();  // no pixel is INT_MIN
    int lastY = size > 0 ? out[size - 1].y() : 0;
    for (const Point* end = p + n; p != end; ++p) {
        if (!std::isfinite(p->x) || !std::isfinite(p->y)) [[unlikely]] {
            line_.resize(size);
            Break();
            size = 0;
            line_.resize(static_cast<size_t>(end - p - 1));
            out = line_.data();
            lastX = std::numeric_limits<int>::min();
            continue;
        }
        const int qx = PixelOf(x(p->x));
        const int qy = PixelOf(y(p->y));
        out[size] = QPoint(qx, qy);
        size += ((qx ^ lastX) | (qy ^ lastY)) != 0 ? 1 : 0;
        lastX = qx;
        lastY = qy;
        ++points_;
    }
    line_.resize(size);
}

void ScreenLines::AddRun(const PointStore& s, qsizetype from, qsizetype to, const LinearMap& x, const LinearMap& y)
{
    if (!trace_) {
        AddChunks(s, from, to, x, y);
        Break();
        return;
    }
    ScreenTrace& t = *trace_;
    if (!(t.known && t.revision == s.Revision() && t.from == from && t.to <= to && t.x == x && t.y == y)) {
        t = ScreenTrace{};
        t.known = true;
        t.revision = s.Revision();
        t.from = from;
        t.to = from;
        t.x = x;
        t.y = y;
    }
    line_.swap(t.open);
    out_.swap(t.closed);
    points_ = t.openPoints;
    const size_t openBefore = line_.size();
    const size_t closedBefore = out_.size();
    const bool lineBefore = points_ > 1;
    AddChunks(s, t.to, to, x, y);
    // Points on the pixels before them add nothing: the polygons handed
    // out last time are still the line.
    if (line_.size() != openBefore || out_.size() != closedBefore || (points_ > 1) != lineBefore) {
        t.polygons = out_;
        if (points_ > 1)
            t.polygons.emplace_back(line_.cbegin(), line_.cend());
    }
    t.to = to;
    line_.swap(t.open);
    out_.swap(t.closed);
    t.openPoints = points_;
    line_.clear();
    points_ = 0;
    out_ = t.polygons;
}

void ScreenLines::AddChunks(const PointStore& s, qsizetype from, qsizetype to, const LinearMap& x,
                            const LinearMap& y)
{
    s.ForEachSpan(from, to, [&](const Point* points, qsizetype n) { AddPoints(points, n, x, y); });
}

}  // namespace rm9::channels
