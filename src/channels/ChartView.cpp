#include "channels/ChartView.h"

#include "channels/AxisRange.h"
#include "channels/PixelLines.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace rm9::channels {

ChannelLine::ChannelLine(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis), screenTrace_(std::make_unique<ScreenTrace>())
{
}

ChannelLine::~ChannelLine() = default;

double ChannelLine::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;  // lines are not selectable
}

QCPRange ChannelLine::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    YExtent e = points_.XExtent();
    if (!e.Empty() && inSignDomain != QCP::sdBoth) {
        // Only the keys of that sign (logarithmic axes).
        const qsizetype zeroFrom = points_.LowerBound(0.0);
        const qsizetype zeroTo = points_.UpperBound(0.0);
        if (inSignDomain == QCP::sdPositive) {
            e.min = zeroTo < points_.Count() ? points_.X(zeroTo) : std::numeric_limits<double>::infinity();
        } else {
            e.max = zeroFrom > 0 ? points_.X(zeroFrom - 1) : -std::numeric_limits<double>::infinity();
        }
        if (!std::isfinite(e.min) || !std::isfinite(e.max))
            e = YExtent{};
    }
    foundRange = !e.Empty();
    return foundRange ? QCPRange(e.min, e.max) : QCPRange();
}

QCPRange ChannelLine::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const
{
    qsizetype first = 0;
    qsizetype last = points_.Count();
    if (inKeyRange != QCPRange()) {
        first = points_.LowerBound(inKeyRange.lower);
        last = points_.UpperBound(inKeyRange.upper);
    }
    const YExtent e = points_.Extent(first, last);
    foundRange = !e.Empty() && (inSignDomain == QCP::sdBoth || (inSignDomain == QCP::sdPositive && e.min > 0)
                                || (inSignDomain == QCP::sdNegative && e.max < 0));
    return foundRange ? QCPRange(e.min, e.max) : QCPRange();
}

namespace {

// An axis's coordinate-to-pixel mapping, as QCPAxis::coordToPixel computes it
// (same expression, same result to the bit), without its call and its checks
// for every point: the chart's axes are linear and not reversed.
class AxisMap {
public:
    // The plain mapping of a linear, not reversed axis: origin + sign * t is
    // the same to the bit as QCPAxis's t + origin and origin - t.
    struct Linear {
        double lower = 0, size = 1, extent = 0, origin = 0, sign = 1;
        double operator()(double value) const { return origin + sign * ((value - lower) / size * extent); }
        bool operator==(const Linear&) const = default;
    };

    explicit AxisMap(const QCPAxis& axis)
        : axis_(axis),
          plain_(axis.scaleType() == QCPAxis::stLinear && !axis.rangeReversed() && axis.axisRect() != nullptr),
          horizontal_(axis.orientation() == Qt::Horizontal)
    {
        if (plain_) {
            const QCPAxisRect& rect = *axis.axisRect();
            linear_ = {axis.range().lower, axis.range().size(),
                       static_cast<double>(horizontal_ ? rect.width() : rect.height()),
                       static_cast<double>(horizontal_ ? rect.left() : rect.bottom()), horizontal_ ? 1.0 : -1.0};
        }
    }
    double operator()(double value) const { return plain_ ? linear_(value) : axis_.coordToPixel(value); }
    // Linear and not reversed: operator() is LinearMap() for every value.
    bool Plain() const { return plain_; }
    const Linear& LinearMap() const { return linear_; }
    // The coordinate at a pixel, as QCPAxis::pixelToCoord computes it.
    double Inverse(double pixel) const
    {
        if (!plain_ || !horizontal_)
            return axis_.pixelToCoord(pixel);
        return (pixel - linear_.origin) / linear_.extent * linear_.size + linear_.lower;
    }

private:
    const QCPAxis& axis_;
    bool plain_;
    bool horizontal_;
    Linear linear_;
};

}  // namespace

namespace {

// The pixel a coordinate falls in (pixel i covers [i, i + 1), as the painter
// fills it for a thin line). A point far off the screen is kept within what
// an int holds; the stroke toward it keeps its direction wherever it crosses
// the screen unless it lies more than a billion pixels away.
int Pixel(double v)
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
    static constexpr bool kPixels = false;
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

}  // namespace

// A trace of every point of a line on linear axes, kept for the next: while
// the axes and the points' revision stay, the pixels of the points traced
// stay too, and the next trace goes on from the point after them.
struct ScreenTrace {
    bool known = false;
    quint64 revision = 0;
    qsizetype from = 0;
    qsizetype to = 0;  // points [from, to) traced
    AxisMap::Linear x;
    AxisMap::Linear y;
    // The tracer's state after them: the open polygon and those closed.
    std::vector<QPoint> open;
    qsizetype openPoints = 0;
    std::vector<QPolygon> closed;
    // What the trace hands out (shared with the frames that hold it).
    std::vector<QPolygon> polygons;
};

namespace {

// Collects a traced line as the screen shows it without antialiasing: each
// point taken to the pixel it falls in (pixel i covers [i, i + 1), as the
// painter fills it for a thin line), points on the pixel before them left
// out, so a column of many points costs a stroke or two.
class ScreenLines {
public:
    static constexpr bool kPixels = true;
    ScreenLines() = default;
    // With the line's kept trace: points traced before are not traced again.
    explicit ScreenLines(ScreenTrace* trace) : trace_(trace) {}
    void Add(double x, double y) { AddPixel(QPoint(Pixel(x), Pixel(y))); }
    void AddPixel(QPoint q)
    {
        if (line_.empty() || line_.back() != q)
            line_.push_back(q);
        ++points_;
    }
    // Points one after another in memory, mapped by linear axes: the same
    // pixels as Add of each mapped point (or Break for a point not finite),
    // in one tight loop for the lines of a few thousand points that every
    // frame of a live run traces again.
    template <typename Map>
    void AddPoints(const Point* p, qsizetype n, const Map& x, const Map& y)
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
            const int qx = Pixel(x(p->x));
            const int qy = Pixel(y(p->y));
            out[size] = QPoint(qx, qy);
            size += ((qx ^ lastX) | (qy ^ lastY)) != 0 ? 1 : 0;
            lastX = qx;
            lastY = qy;
            ++points_;
        }
        line_.resize(size);
    }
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

    // Points [from, to) of the store, one after another, mapped by linear
    // axes, and the end of the line: all of them, or with the kept trace
    // those after the points it traced for the same axes and revision.
    template <typename Map>
    void AddRun(const PointStore& s, qsizetype from, qsizetype to, const Map& x, const Map& y)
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

private:
    template <typename Map>
    void AddChunks(const PointStore& s, qsizetype from, qsizetype to, const Map& x, const Map& y)
    {
        for (qsizetype i = from; i < to;) {
            const qsizetype end = std::min(to, s.ChunkEnd(i));
            AddPoints(&s.At(i), end - i, x, y);
            i = end;
        }
    }

    ScreenTrace* trace_ = nullptr;
    std::vector<QPoint> line_;
    qsizetype points_ = 0;
    std::vector<QPolygon> out_;
};

}  // namespace

std::vector<QPolygonF> ChannelLine::LinePolygons() const
{
    ExactLines lines;
    Trace(lines);
    return lines.Take();
}

std::vector<QPolygon> ChannelLine::ScreenPolygons() const
{
    const AxesState now = CurrentAxes();
    if (screenKnown_ && now == screenFor_)
        return screen_;
    ScreenLines lines(screenTrace_.get());
    Trace(lines);
    screen_ = lines.Take();
    screenFor_ = now;
    screenKnown_ = now.rect.isValid();
    return screen_;
}

template <typename Lines>
void ChannelLine::Trace(Lines& line) const
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    const PointStore& s = points_;
    if (!keyAxis || !valueAxis || s.Count() == 0)
        return;
    if (columnsRevision_ != s.Revision()) {
        columns_.clear();
        columnsRevision_ = s.Revision();
    }
    const QCPRange range = keyAxis->range();
    const qsizetype first = s.LowerBound(range.lower);
    const qsizetype last = s.UpperBound(range.upper);  // [first, last) lie in the view
    // One point more on each side, so the line runs on to the edges of the view.
    const qsizetype from = first > 0 ? first - 1 : 0;
    const qsizetype to = std::min(last + 1, s.Count());

    const AxisMap xPixel(*keyAxis);
    const AxisMap yPixel(*valueAxis);
    const PixelsKey pixelsKey{valueAxis->range(), valueAxis->axisRect() ? valueAxis->axisRect()->rect() : QRect()};
    auto addPoint = [&](qsizetype i) {
        const double x = s.X(i);
        const double y = s.Y(i);
        if (std::isfinite(x) && std::isfinite(y))
            line.Add(xPixel(x), yPixel(y));
        else
            line.Break();
    };

    const double left = xPixel(range.lower);
    const double right = xPixel(range.upper);
    const double direction = right >= left ? 1.0 : -1.0;
    const int columns = std::max(1, static_cast<int>(std::ceil(std::fabs(right - left))));
    if (last - first <= 4 * static_cast<qsizetype>(columns)) {
        // Few enough that every point as it is costs no more than a column's
        // stroke (four points): the line is exact.
        if constexpr (Lines::kPixels) {
            if (xPixel.Plain() && yPixel.Plain()) {
                line.AddRun(s, from, to, xPixel.LinearMap(), yPixel.LinearMap());
                return;
            }
        }
        for (qsizetype i = from; i < to; ++i)
            addPoint(i);
        line.Break();
        return;
    }

    // One pixel column at a time: the column's first point, the stroke from its
    // least to its greatest Y, its last point. NaN Y inside a column that also
    // holds numbers is too narrow to show as a break and is passed over.
    if (from < first)
        addPoint(from);
    qsizetype lo = first;
    qsizetype guess = (last - first) / columns;  // points per column, and the next edge near it
    // With hundreds of points a column, its edges move to a bucket edge (less
    // than a quarter of a pixel away): each column then reads only the
    // summary, never single points. With thousands, to a chunk edge (at most
    // half a chunk, a quarter of a column, away): found and summarised from
    // the chunks' own small arrays, so a view not drawn before reads little
    // of the gigabyte of a full-length run. Every point still falls in one column.
    const bool snap = guess >= 4 * PointStore::kBucketSize;
    const bool snapToChunks = guess >= 2 * PointStore::kChunkSize;
    qsizetype edge = first;  // the last column's edge before snapping
    for (int c = 0; c < columns && lo < last; ++c) {
        const size_t at = static_cast<size_t>(c);
        qsizetype hi = last;
        if (c + 1 < columns) {
            const double edgeX = xPixel.Inverse(left + direction * (c + 1));
            if (snap && at < columns_.size() && columns_[at].lo == lo && columns_[at].hi < last
                && KeepsEdge(columns_[at], edgeX)) {
                // The edge the last drawing used stays while it is within a
                // quarter of a column of the exact edge (known from two X
                // kept with the column, no point read): as the view widens
                // with every new point, the columns of the history keep their
                // points, and a frame that adds nothing visible draws nothing.
                hi = columns_[at].hi;
                edge = hi;
            } else if (snapToChunks) {
                const qsizetype next = std::clamp(s.NearestChunkEdge(edgeX), lo, last);
                guess = std::max<qsizetype>(next - edge, 2 * PointStore::kChunkSize);
                edge = next;
                hi = next;
                SetColumn(at, lo, hi, guess / 4);
            } else {
                const qsizetype next = s.LowerBoundNear(edgeX, edge, guess, last);
                guess = next - edge;
                edge = next;
                hi = next;
                if (snap) {
                    hi = std::min(last, (next + PointStore::kBucketSize / 2) & ~(PointStore::kBucketSize - 1));
                    SetColumn(at, lo, hi, guess / 4);
                }
            }
        }
        if (hi <= lo)
            continue;
        if (hi - lo <= 2) {
            for (qsizetype i = lo; i < hi; ++i)
                addPoint(i);
            lo = hi;
            continue;
        }
        const Column& column = ColumnAt(at, lo, hi);
        const YExtent& e = column.extent;
        if (e.Empty()) {
            line.Break();
            lo = hi;
            continue;
        }
        const double px = left + direction * (c + 0.5);
        // The stroke already covers the last point; it is only needed to join
        // the next column or point (so the newest points, arriving in the last
        // column, change the drawing only when they widen the stroke).
        const bool joinLast = hi < last || to > last;
        if constexpr (Lines::kPixels) {
            // On whole pixels the column's four Y are kept with it, for a
            // frame with the same vertical axis to take without mapping.
            const std::array<int, 4>& y = ColumnPixels(at, yPixel, pixelsKey);
            const int x = Pixel(px);
            for (int i = 0; i < (joinLast ? 4 : 3); ++i)
                line.AddPixel(QPoint(x, y[static_cast<size_t>(i)]));
        } else {
            line.Add(px, yPixel(std::isfinite(column.yFirst) ? column.yFirst : e.min));
            line.Add(px, yPixel(e.min));
            line.Add(px, yPixel(e.max));
            if (joinLast)
                line.Add(px, yPixel(std::isfinite(column.yLast) ? column.yLast : e.max));
        }
        lo = hi;
    }
    if (to > last)
        addPoint(last);
    line.Break();
}

bool ChannelLine::KeepsEdge(Column& column, double x) const
{
    if (column.tolerance < 0)
        return false;
    if (!column.keepKnown) {
        // Read when the edge is first checked, not when the column is made:
        // a view drawn once never pays for it. The exact edge is within the
        // tolerance of hi while the edge's X is after keepFromX and not after
        // keepToX.
        const qsizetype before = column.hi - column.tolerance - 1;
        const qsizetype after = column.hi + column.tolerance;
        constexpr double kInf = std::numeric_limits<double>::infinity();
        column.keepFromX = before >= column.lo ? points_.X(before) : -kInf;
        column.keepToX = after < points_.Count() ? points_.X(after) : kInf;
        column.keepKnown = true;
    }
    return PointStore::XBefore(column.keepFromX, x) && !PointStore::XBefore(column.keepToX, x);
}

ChannelLine::Column& ChannelLine::ColumnSlot(size_t at, qsizetype lo, qsizetype hi) const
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

void ChannelLine::SetColumn(size_t at, qsizetype lo, qsizetype hi, qsizetype tolerance) const
{
    Column& column = ColumnSlot(at, lo, hi);
    column.tolerance = tolerance;
    column.keepKnown = false;
}

const ChannelLine::Column& ChannelLine::ColumnAt(size_t at, qsizetype lo, qsizetype hi) const
{
    // Valid while the store's revision is the one LinePolygons checked: only
    // points appended after [lo, hi) can have come since.
    Column& column = ColumnSlot(at, lo, hi);
    if (!column.read) {
        column.extent = points_.Extent(lo, hi);
        column.yFirst = points_.YAtChunkStart(lo);
        column.yLast = points_.YAtChunkEnd(hi - 1);
        column.read = true;
    }
    return column;
}

template <typename Map>
const std::array<int, 4>& ChannelLine::ColumnPixels(size_t at, const Map& yPixel, const PixelsKey& key) const
{
    Column& column = columns_[at];
    if (!column.pixelsKnown || !(column.pixelsFor == key)) {
        const YExtent& e = column.extent;
        column.pixels = {Pixel(yPixel(std::isfinite(column.yFirst) ? column.yFirst : e.min)), Pixel(yPixel(e.min)),
                         Pixel(yPixel(e.max)), Pixel(yPixel(std::isfinite(column.yLast) ? column.yLast : e.max))};
        column.pixelsFor = key;
        column.pixelsKnown = true;
    }
    return column.pixels;
}

ChannelLine::AxesState ChannelLine::CurrentAxes() const
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    if (!keyAxis || !valueAxis || !keyAxis->axisRect())
        return {};
    return {keyAxis->axisRect()->rect(), keyAxis->range(), valueAxis->range(), points_.Revision(), points_.Count()};
}

void ChannelLine::Prepare(std::vector<QPolygon> polygons)
{
    prepared_ = std::move(polygons);
    preparedFor_ = CurrentAxes();
    hasPrepared_ = true;
}

void ChannelLine::ForgetPrepared()
{
    prepared_.clear();
    hasPrepared_ = false;
}

void ChannelLine::draw(QCPPainter* painter)
{
    std::vector<QPolygon> prepared;
    std::swap(prepared, prepared_);
    const bool usePrepared = hasPrepared_ && preparedFor_ == CurrentAxes();
    hasPrepared_ = false;
    // On screen the one-pixel line is drawn without antialiasing, as a fast
    // line is: it costs several times less at display pace. Pictures, prints
    // and vector files (no caching or vectorised painters) keep the smooth line.
    if (painter->modes() & (QCPPainter::pmVectorized | QCPPainter::pmNoCaching))
        applyDefaultAntialiasingHint(painter);
    else
        painter->setAntialiasing(false);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    if (painter->antialiasing()) {
        for (const QPolygonF& line : LinePolygons())
            painter->drawPolyline(line);
        return;
    }
    const std::vector<QPolygon> lines = usePrepared ? std::move(prepared) : ScreenPolygons();
    // The screen's paint buffer is an image: the line goes into its pixels.
    QImage* image = painter->device() && painter->device()->devType() == QInternal::Image
            && painter->transform().isIdentity() && painter->opacity() == 1.0
            && painter->compositionMode() == QPainter::CompositionMode_SourceOver
        ? static_cast<QImage*>(painter->device())
        : nullptr;
    const QRect clip = painter->hasClipping() ? painter->clipBoundingRect().toAlignedRect()
                                              : QRect(QPoint(0, 0), QSize(1 << 30, 1 << 30));
    for (const QPolygon& pixels : lines) {
        if (image && DrawPixels(*image, clip, pixels))
            continue;
        if (pixels.size() == 1)
            painter->drawPoint(pixels.constFirst());
        else if (pixels.size() > 1)
            painter->drawPolyline(pixels);
    }
}

bool ChannelLine::DrawPixels(QImage& image, const QRect& clip, const QPolygon& line, const QRect& only) const
{
    return mPen.style() == Qt::SolidLine && mPen.brush().style() == Qt::SolidPattern && mPen.color().alpha() == 255
        && mPen.widthF() <= 1.0 && DrawPixelPolyline(image, clip, line, mPen.color().rgb(), only);
}

void ChannelLine::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const
{
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}

void GraphSeries::Append(double x, double y)
{
    PointStore& points = line_.Points();
    const double previousX = points.Count() > 0 ? points.X(points.Count() - 1) : x;
    points.Append(x, y);
    if (Active() && !chart_.ReplotPending() && chart_.Shows(previousX, x))
        chart_.RequestDataReplot();
}

void GraphSeries::Clear()
{
    line_.Points().Clear();
    ReturnFreedMemory();
    Changed();
}

void GraphSeries::SetY(qsizetype i, double y)
{
    line_.Points().SetY(i, y);
    Changed();
}

void GraphSeries::ReplaceSorted(std::vector<Point> points)
{
    line_.Points().ReplaceSorted(std::move(points));
    Changed();
}

void GraphSeries::TakePoints(PointStore& points)
{
    line_.Points().TakePoints(points);
    Changed();
}

std::vector<double> GraphSeries::AllY() const
{
    return line_.Points().AllY();
}

void GraphSeries::SetAllY(const std::vector<double>& ys)
{
    line_.Points().SetAllY(ys);
    Changed();
}

void GraphSeries::SetActive(bool active)
{
    if (line_.visible() == active)
        return;
    line_.setVisible(active);
    chart_.RequestPromptReplot();
}

void GraphSeries::Changed()
{
    if (Active())
        chart_.RequestReplot();
}

// The applied range is kept apart from what the axis shows, so that zooming
// never changes what the Y/dY edits set.
class ChartView::AppliedYAxis final : public YAxis {
public:
    explicit AppliedYAxis(ChartView& view) : view_(view) {}
    double Minimum() const override { return minimum_; }
    double Maximum() const override { return maximum_; }

protected:
    void StoreMinimum(double value) override
    {
        minimum_ = value;
        view_.ShowAppliedYRange();
    }
    void StoreMaximum(double value) override
    {
        maximum_ = value;
        view_.ShowAppliedYRange();
    }

private:
    ChartView& view_;
    double minimum_ = -4000.0;
    double maximum_ = 4000.0;
};

namespace {

// Bottom-axis labels in the form "#,##0.#": grouped thousands, at most one decimal.
class ElapsedTicker final : public QCPAxisTicker {
protected:
    // Steps of 1, 2 or 5 times a power of ten, never finer than 0.1, so that
    // the one-decimal labels show every tick exactly (ticks 0.25 apart would
    // read 0.3, 0.8, 1.3).
    double getTickStep(const QCPRange& range) override
    {
        const double wanted = range.size() / mTickCount;
        if (!(wanted > 0.0) || !std::isfinite(wanted))
            return 1.0;
        const double power = PowerOfTen(int(std::floor(std::log10(wanted))));
        const double mantissa = wanted / power;
        const double step = (mantissa < 1.5 ? 1.0 : mantissa < 3.5 ? 2.0 : mantissa < 7.5 ? 5.0 : 10.0) * power;
        return std::max(step, 0.1);
    }

    QString getTickLabel(double tick, const QLocale& locale, QChar, int) override
    {
        QString text = locale.toString(tick, 'f', 1);
        const QString point = locale.decimalPoint();
        if (text.endsWith(point + QLatin1Char('0')))
            text.chop(point.size() + 1);
        if (text == QStringLiteral("-0"))
            text = QStringLiteral("0");
        return text;
    }
};

// The chart's one paint buffer, filled with the chart's background instead of
// being made transparent before each redraw: the widget then copies it to the
// screen as an opaque picture, without blending every pixel. An image, so
// that the lines can be drawn into its pixels (see DrawPixelPolyline).
class OpaquePaintBuffer final : public QCPAbstractPaintBuffer {
public:
    OpaquePaintBuffer(const QSize& size, double devicePixelRatio, const QColor& background)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), background_(background)
    {
        OpaquePaintBuffer::reallocateBuffer();
    }
    QCPPainter* startPainting() override { return new QCPPainter(&image_); }
    void draw(QCPPainter* painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(0, 0, image_);
    }
    void clear(const QColor&) override { image_.fill(background_); }
    QImage& Image() { return image_; }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        image_ = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
        image_.setDevicePixelRatio(mDevicePixelRatio);
    }

private:
    QColor background_;
    QImage image_;
};

// The shown range of the applied bounds: a range of zero height is valid for
// the program but cannot be drawn, so it is shown a hair's breadth wide.
QCPRange ShownRange(double lower, double upper)
{
    if (!(upper - lower > 0)) {
        const double pad = std::max(std::fabs(lower) * 1e-9, 1e-9);
        lower -= pad;
        upper += pad;
    }
    return QCPRange(lower, upper);
}

}  // namespace

QColor ChartView::LineColor(int channel)
{
    static const QColor colors[kChannelCount] = {
        QColor(255, 0, 0), QColor(0, 0, 0), QColor(0, 0, 255), QColor(255, 255, 0),
        QColor(0, 128, 0), QColor(0, 255, 255), QColor(255, 0, 255),
        QColor(128, 128, 0),  // channel 8: olive, so it is told apart from channel 5
    };
    return colors[channel - 1];
}

QColor ChartView::SwatchColor(int channel)
{
    return LineColor(channel);
}

// What one frame shows: equal frames are equal on every pixel. Lines are kept
// as the whole pixels they are drawn on; ticks, grid lines and tick labels as
// the half pixel their position falls in (lines are drawn at the nearest
// whole pixel, labels half their width or height off it, so the half pixel
// decides where each lands).
struct ChartView::Frame {
    QSize size;
    QRect axisRect;
    QCPRange yRange;
    std::vector<qint64> ticks;
    std::vector<qint64> tickValues;  // the bits of each labelled tick: a label is its value's text
    bool note = false;
    QString noteText;
    std::array<std::vector<QPolygon>, kChannelCount> lines;
    bool operator==(const Frame&) const = default;
    // All but the lines: what lies under and over them.
    bool SameBackground(const Frame& o) const
    {
        return size == o.size && axisRect == o.axisRect && yRange == o.yRange && ticks == o.ticks
            && tickValues == o.tickValues && note == o.note && noteText == o.noteText;
    }
};

// Drawn on the lines' layer just before them, with their clip: keeps the
// picture under the lines for frames that draw only what the lines changed.
class ChartView::UnderLines final : public QCPLayerable {
public:
    explicit UnderLines(ChartView& view) : QCPLayerable(&view), view_(view) {}

protected:
    QRect clipRect() const override { return view_.xAxis->axisRect()->rect(); }  // a line's clip
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override { view_.KeepUnderLines(*painter); }

private:
    ChartView& view_;
};

namespace {

void AddTicks(std::vector<qint64>& out, std::vector<qint64>& values, QCPAxis& axis, const QLocale& locale)
{
    // Labels are not made: the same ticks make the same labels (each axis
    // formats its ticks always the same way), and making them costs more
    // than the ticks.
    QVector<double> ticks;
    QVector<double> subTicks;
    const QString format = axis.numberFormat();
    axis.ticker()->generate(axis.range(), locale, format.isEmpty() ? QLatin1Char('g') : format.at(0),
                            axis.numberPrecision(), ticks, axis.subTicks() ? &subTicks : nullptr, nullptr);
    const AxisMap pixel(axis);
    for (const QVector<double>* list : {&ticks, &subTicks}) {
        for (double t : *list)
            out.push_back(static_cast<qint64>(std::floor(pixel(t) * 2.0)));
        out.push_back(std::numeric_limits<qint64>::min());  // ends the list
    }
    if (axis.tickLabels()) {
        for (double t : ticks)
            values.push_back(std::bit_cast<qint64>(t));
    }
    values.push_back(std::numeric_limits<qint64>::max());  // ends the axis (a NaN: no tick's bits)
}

}  // namespace

ChartView::ChartView(QWidget* parent)
    : QCustomPlot(parent), leftAxis_(std::make_unique<AppliedYAxis>(*this)), pace_([this] {
          if (frameHook_)
              frameHook_();
          DrawFrame();
      })
{
    setObjectName(QStringLiteral("Chart1"));
    // No legend: out of the layout, it costs nothing at each redraw.
    setAutoAddPlottableToLegend(false);
    delete legend;
    legend = nullptr;
    // One opaque paint buffer for every layer (the selection rectangle's too).
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new OpaquePaintBuffer(viewport().size(), mBufferDevicePixelRatio, mBackgroundBrush.color())));
    setLocale(QLocale::system());
    // The top and right axes are never shown: without ticks, labels or grid
    // they make no ticks at each redraw either.
    for (QCPAxis* hidden : {xAxis2, yAxis2}) {
        hidden->setTicks(false);
        hidden->setTickLabels(false);
        hidden->grid()->setVisible(false);
    }
    xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ElapsedTicker));
    xAxis->ticker()->setTickCount(8);
    xAxis->setSubTicks(true);
    new UnderLines(*this);  // on the lines' layer, first: the chart owns it
    for (int k = 1; k <= kChannelCount; ++k) {
        auto* line = new ChannelLine(xAxis, yAxis);  // the chart owns it
        line->setName(QStringLiteral("Series%1").arg(k));
        line->setPen(QPen(LineColor(k), 1));
        line->setVisible(false);
        series_[static_cast<size_t>(k - 1)] = std::make_unique<GraphSeries>(*this, *line);
    }
    note_ = new QCPItemText(this);
    note_->setClipToAxisRect(true);
    note_->position->setType(QCPItemPosition::ptAxisRectRatio);
    note_->position->setCoords(1.0, 0.0);
    note_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    note_->setPadding(QMargins(4, 2, 4, 2));
    note_->setBrush(QBrush(QColor(255, 255, 225, 230)));
    note_->setPen(QPen(QColor(160, 160, 160)));
    note_->setVisible(false);

    setSelectionRectMode(QCP::srmZoom);
    setInteractions(QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    setFocusPolicy(Qt::ClickFocus);
    axisRect()->setRangeZoomAxes(xAxis, yAxis);
    connect(this, &QCustomPlot::beforeReplot, this, &ChartView::BeforeReplot);
    // A redraw not made by DrawFrame (a zoom, a resize, a picture) leaves the
    // screen unknown to it: its next frame is drawn.
    connect(this, &QCustomPlot::afterReplot, this, [this] {
        if (!drawingFrame_)
            drawn_.reset();
    });
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this] { UserMovedView(); });
    ShowAppliedYRange();
}

ChartView::~ChartView() = default;

void ChartView::paintEvent(QPaintEvent*)
{
    // As QCustomPlot paints, without first filling the background under the
    // paint buffer: the buffer is opaque and covers it.
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool covered = false;
    for (const auto& buffer : std::as_const(mPaintBuffers)) {
        if (dynamic_cast<const OpaquePaintBuffer*>(buffer.data())
            && QRect(QPoint(0, 0), buffer->size()).contains(mViewport))
            covered = true;
    }
    if (!covered && mBackgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    for (const auto& buffer : std::as_const(mPaintBuffers))
        buffer->draw(&painter);
}

YAxis& ChartView::LeftAxis()
{
    return *leftAxis_;
}

void ChartView::ShowAppliedYRange()
{
    yAxis->setRange(ShownRange(leftAxis_->Minimum(), leftAxis_->Maximum()));
    RequestPromptReplot();
}

bool ChartView::NewestX(double& x) const
{
    bool found = false;
    for (const auto& series : series_) {
        ChannelLine& line = series->Line();
        if (!line.visible())
            continue;
        const YExtent e = line.Points().XExtent();
        if (e.Empty())
            continue;
        x = found ? std::max(x, e.max) : e.max;
        found = true;
    }
    return found;
}

void ChartView::BeforeReplot()
{
    switch (xView_) {
    case XView::Whole: {
        bool found = false;
        QCPRange range;
        for (const auto& series : series_) {
            ChannelLine& line = series->Line();
            if (!line.visible())
                continue;
            bool foundHere = false;
            const QCPRange r = line.getKeyRange(foundHere);
            if (!foundHere)
                continue;
            range = found ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
            found = true;
        }
        if (found) {
            // The axis ignores a range it cannot draw and would stop following
            // the data: the lines give finite X only, and the range is made
            // drawable (a single X, a denormal beside an ordinary number).
            const double upper = recording_ ? RecordingUpperBound(range.lower, range.upper) : range.upper;
            const ValueRange shown = DrawableRange({range.lower, upper}, QCPRange::minRange, QCPRange::maxRange);
            xAxis->setRange(shown.lower, shown.upper);
        }
        break;
    }
    case XView::FollowEnd: {
        double newest = 0;
        if (NewestX(newest))
            xAxis->setRange(newest + followGap_ - followWidth_, newest + followGap_);
        break;
    }
    case XView::Fixed:
        break;
    }
    note_->setVisible(ViewChanged());
    note_->setText(ViewNote());
}

void ChartView::RequestReplot()
{
    mustDraw_ = true;
    pace_.Request();
}

void ChartView::RequestPromptReplot()
{
    mustDraw_ = true;
    pace_.RequestSoon();
}

void ChartView::RequestDataReplot()
{
    pace_.Request();
}

std::unique_ptr<ChartView::Frame> ChartView::CurrentFrame() const
{
    auto frame = std::make_unique<Frame>();
    frame->size = size();
    frame->axisRect = xAxis->axisRect()->rect();  // the axis's own pointer: axisRect() lists the layout
    frame->yRange = yAxis->range();
    AddTicks(frame->ticks, frame->tickValues, *xAxis, locale());
    AddTicks(frame->ticks, frame->tickValues, *yAxis, locale());
    frame->note = note_->visible();
    frame->noteText = note_->text();
    for (int k = 1; k <= kChannelCount; ++k) {
        const ChannelLine& line = series_[static_cast<size_t>(k - 1)]->Line();
        if (line.visible())
            frame->lines[static_cast<size_t>(k - 1)] = line.ScreenPolygons();
    }
    return frame;
}

ChartView::FrameInputs ChartView::CurrentInputs() const
{
    FrameInputs inputs;
    inputs.size = size();
    inputs.axisRect = xAxis->axisRect()->rect();
    inputs.x = xAxis->range();
    inputs.y = yAxis->range();
    inputs.note = note_->visible();
    inputs.noteText = note_->text();
    for (size_t i = 0; i < series_.size(); ++i) {
        const ChannelLine& line = series_[i]->Line();
        inputs.revisions[i] = line.Points().Revision();
        inputs.counts[i] = line.Points().Count();
        inputs.visible[i] = line.visible();
    }
    return inputs;
}

void ChartView::DrawFrame()
{
    BeforeReplot();
    FrameInputs inputs = CurrentInputs();
    if (!mustDraw_ && drawn_ && inputs == drawnInputs_) {
        ++framesSkipped_;
        return;
    }
    std::unique_ptr<Frame> frame = CurrentFrame();
    if (!mustDraw_ && drawn_ && *frame == *drawn_) {
        ++framesSkipped_;
        drawnInputs_ = std::move(inputs);
        return;
    }
    if (!mustDraw_ && drawn_ && DrawChangedLines(*frame)) {
        ++framesDrawn_;
        ++framesOfLinesOnly_;
        drawn_ = std::move(frame);
        drawnInputs_ = std::move(inputs);
        return;
    }
    mustDraw_ = false;
    for (int k = 1; k <= kChannelCount; ++k)
        LineOf(k).Prepare(frame->lines[static_cast<size_t>(k - 1)]);
    underRect_ = QRect();  // kept again while the lines' layer is drawn
    drawingFrame_ = true;
    replot(rpRefreshHint);
    drawingFrame_ = false;
    ++framesDrawn_;
    for (int k = 1; k <= kChannelCount; ++k)
        LineOf(k).ForgetPrepared();
    // The layout may have moved the axis rectangle (wider tick labels): the
    // lines were then computed anew while drawing, as they are now.
    drawn_ = xAxis->axisRect()->rect() == frame->axisRect ? std::move(frame) : CurrentFrame();
    drawnInputs_ = CurrentInputs();
}

namespace {

// The box of the pixels where two pictures of a line differ: from the point
// before the first that differs to the ends of both (points appended change
// the end of a line only).
QRect ChangedLineBox(const std::vector<QPolygon>& before, const std::vector<QPolygon>& after)
{
    size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    qsizetype from = 0;
    if (same < before.size() && same < after.size()) {
        const QPolygon& a = before[same];
        const QPolygon& b = after[same];
        while (from < a.size() && from < b.size() && a[from] == b[from])
            ++from;
        from = std::max<qsizetype>(from - 1, 0);
    }
    int left = std::numeric_limits<int>::max();
    int top = left;
    int right = std::numeric_limits<int>::min();
    int bottom = right;
    for (const std::vector<QPolygon>* lines : {&before, &after}) {
        for (size_t i = same; i < lines->size(); ++i) {
            const QPolygon& line = (*lines)[i];
            for (qsizetype j = i == same ? from : 0; j < line.size(); ++j) {
                const QPoint p = line[j];
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
        }
    }
    return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

// Copies the pixels of `rect` in `from` to `to` at `at`, both images of 32
// bits a pixel. Reads with constScanLine: `from` may be a painter's device.
void CopyPixels(const QImage& from, const QRect& rect, QImage& to, QPoint at)
{
    const size_t bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(to.scanLine(at.y() + y) + at.x() * 4, from.constScanLine(rect.top() + y) + rect.left() * 4, bytes);
}

}  // namespace

bool ChartView::DrawChangedLines(const Frame& frame)
{
    // Only the lines changed, the picture under them is kept, and nothing
    // is drawn over them (the note, a zoom's rectangle).
    QImage* buffer = ScreenBuffer();
    if (!buffer || underRect_.isEmpty() || frame.note || !frame.SameBackground(*drawn_)
        || buffer->size() != mViewport.size() || buffer->devicePixelRatio() != 1.0 || selectionRect()->isActive())
        return false;
    QRect changed;
    for (size_t k = 0; k < frame.lines.size(); ++k)
        changed |= ChangedLineBox(drawn_->lines[k], frame.lines[k]);
    // A pixel around: a line a painter drew strays a pixel at most.
    changed = changed.adjusted(-1, -1, 1, 1) & underRect_;
    if (changed.isEmpty())
        return true;
    // The axes draw their lines and ticks over the lines: a change that
    // reaches them is drawn whole.
    QRect clear = underRect_;
    const QRect rect = xAxis->axisRect()->rect();
    for (const QCPAxis* axis : xAxis->axisRect()->axes()) {
        if (!axis->visible())
            continue;
        const int depth = std::max({axis->tickLengthIn(), axis->subTickLengthIn(), 0}) + 2;
        switch (axis->axisType()) {
        case QCPAxis::atLeft: clear.setLeft(std::max(clear.left(), rect.left() + depth)); break;
        case QCPAxis::atRight: clear.setRight(std::min(clear.right(), rect.right() - depth)); break;
        case QCPAxis::atTop: clear.setTop(std::max(clear.top(), rect.top() + depth)); break;
        case QCPAxis::atBottom: clear.setBottom(std::min(clear.bottom(), rect.bottom() - depth)); break;
        }
    }
    if (!clear.contains(changed))
        return false;

    CopyPixels(under_, changed.translated(-underRect_.topLeft()), *buffer, changed.topLeft());
    for (int k = 1; k <= kChannelCount; ++k) {
        for (const QPolygon& line : frame.lines[static_cast<size_t>(k - 1)]) {
            // Not drawn in pixels: the whole frame is drawn after all.
            if (!LineOf(k).DrawPixels(*buffer, underRect_, line, changed))
                return false;
        }
    }
    repaint(changed);
    return true;
}

void ChartView::KeepUnderLines(QCPPainter& painter)
{
    underRect_ = QRect();
    // Kept while a run records, when points come at every frame; else the
    // copy (a few bytes a pixel) is given back.
    if (!recording_) {
        under_ = QImage();
        return;
    }
    QImage* buffer = ScreenBuffer();
    if (!drawingFrame_ || !buffer || painter.device() != buffer || buffer->devicePixelRatio() != 1.0
        || buffer->depth() != 32 || !painter.hasClipping())
        return;
    const QRect rect = painter.clipBoundingRect().toAlignedRect() & buffer->rect();
    if (rect.isEmpty())
        return;
    if (under_.size() != rect.size() || under_.format() != buffer->format())
        under_ = QImage(rect.size(), buffer->format());
    CopyPixels(*buffer, rect, under_, QPoint(0, 0));
    underRect_ = rect;
}

QImage* ChartView::ScreenBuffer() const
{
    if (mPaintBuffers.size() != 1)
        return nullptr;
    auto* buffer = dynamic_cast<OpaquePaintBuffer*>(mPaintBuffers.constFirst().data());
    return buffer ? &buffer->Image() : nullptr;
}

void ChartView::SetRecording(bool recording)
{
    if (recording_ == recording)
        return;
    recording_ = recording;
    RequestReplot();
}

bool ChartView::ViewChanged() const
{
    return xView_ != XView::Whole
        || yAxis->range() != ShownRange(leftAxis_->Minimum(), leftAxis_->Maximum());
}

QString ChartView::ViewNote() const
{
    if (xView_ == XView::Fixed)
        return QStringLiteral("Просмотр прошлого: Home или двойной щелчок — к текущим данным");
    return QStringLiteral("Масштаб изменён: Home или двойной щелчок — весь график");
}

bool ChartView::Shows(double previousX, double x) const
{
    // Looking back: points that arrive beyond the right edge of the view,
    // after a point that is beyond it too, change nothing on the screen.
    if (xView_ != XView::Fixed)
        return true;
    const double upper = xAxis->range().upper;
    return !(previousX > upper && x >= previousX);
}

void ChartView::UserMovedView()
{
    double newest = 0;
    const QCPRange range = xAxis->range();
    if (NewestX(newest) && range.upper >= newest) {
        xView_ = XView::FollowEnd;
        followWidth_ = range.size();
        followGap_ = range.upper - newest;
    } else {
        xView_ = XView::Fixed;
    }
    RequestReplot();
}

void ChartView::ShowKeyRange(const QCPRange& range)
{
    xAxis->setRange(range);
    UserMovedView();
}

void ChartView::ResetView()
{
    xView_ = XView::Whole;
    ShowAppliedYRange();
}

QMenu* ChartView::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* back = menu->addAction(QStringLiteral("К текущим данным (весь график)"), this, [this] { ResetView(); });
    back->setObjectName(QStringLiteral("ResetViewAction"));
    back->setShortcut(QKeySequence(Qt::Key_Home));
    back->setEnabled(ViewChanged());
    if (dataExport_) {
        menu->addSeparator();
        const std::pair<const char*, dataexport::FileKind> exports[] = {
            {"ExportCsvAction", dataexport::FileKind::Csv}, {"ExportXlsxAction", dataexport::FileKind::Xlsx}};
        for (const auto& [name, kind] : exports) {
            const QString caption = kind == dataexport::FileKind::Csv ? QStringLiteral("Данные: CSV (Excel)")
                                                                       : QStringLiteral("Данные: XLSX");
            QAction* action = menu->addAction(caption, this, [this, kind = kind] { dataExport_(kind); });
            action->setObjectName(QLatin1String(name));
        }
    }
    return menu;
}

void ChartView::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = BuildContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = true;
        panMoved_ = false;
        panStart_ = event->position();
        panX_ = xAxis->range();
        panY_ = yAxis->range();
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (panning_) {
        const QPointF d = event->position() - panStart_;
        if (!panMoved_ && d.manhattanLength() < 3)
            return;
        panMoved_ = true;
        const double dx = d.x() / std::max(1, axisRect()->width()) * panX_.size();
        const double dy = d.y() / std::max(1, axisRect()->height()) * panY_.size();
        xAxis->setRange(panX_.lower - dx, panX_.upper - dx);
        yAxis->setRange(panY_.lower + dy, panY_.upper + dy);
        UserMovedView();
        event->accept();
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (panning_ && event->button() == Qt::RightButton) {
        panning_ = false;
        if (!panMoved_)
            ShowContextMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void ChartView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click opens the menu on release (the right button also pans);
    // the keyboard's menu key opens it here.
    if (event->reason() != QContextMenuEvent::Mouse)
        ShowContextMenu(event->globalPos());
    event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ResetView();
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    xView_ = XView::Fixed;  // the zoom redraws at once: keep its range
    QCustomPlot::wheelEvent(event);
    UserMovedView();
}

void ChartView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home) {
        ResetView();
        event->accept();
        return;
    }
    QCustomPlot::keyPressEvent(event);
}

}  // namespace rm9::channels
