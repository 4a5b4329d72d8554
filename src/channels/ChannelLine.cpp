// ChannelLine: the plottable's ranges, its trace of the points for the axes
// (every point, or a stroke a pixel column) and its drawing (see ChannelLine.h).

#include "channels/ChannelLine.h"

#include "channels/AxisPixels.h"
#include "channels/PixelLines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace rm9::channels {

ChannelLine::ChannelLine(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {}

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

template <typename Lines>
void AddPoint(Lines& line, const PointStore& s, qsizetype i, const AxisMap& xPixel, const AxisMap& yPixel)
{
    const double x = s.X(i);
    const double y = s.Y(i);
    if (std::isfinite(x) && std::isfinite(y))
        line.Add(xPixel(x), yPixel(y));
    else
        line.Break();
}

// A column's stroke, exact: its first point, its least and greatest Y, and
// its last point when the line goes on after it.
void AddColumn(ExactLines& line, double px, LineColumns::Column& column, const AxisMap& yPixel, const PixelsKey&,
               bool joinLast)
{
    const YExtent& e = column.extent;
    line.Add(px, yPixel(std::isfinite(column.yFirst) ? column.yFirst : e.min));
    line.Add(px, yPixel(e.min));
    line.Add(px, yPixel(e.max));
    if (joinLast)
        line.Add(px, yPixel(std::isfinite(column.yLast) ? column.yLast : e.max));
}

// The same on whole pixels: the column's four pixel rows are kept with it,
// for a trace with the same vertical axis to take without mapping.
void AddColumn(ScreenLines& line, double px, LineColumns::Column& column, const AxisMap& yPixel,
               const PixelsKey& key, bool joinLast)
{
    const std::array<int, 4>& y = LineColumns::Pixels(column, yPixel, key);
    const int x = PixelOf(px);
    for (int i = 0; i < (joinLast ? 4 : 3); ++i)
        line.AddPixel(QPoint(x, y[static_cast<size_t>(i)]));
}

// Where each column's right edge falls. With hundreds of points a column, on
// a bucket edge (less than a quarter of a pixel away): each column then reads
// only the summary, never single points. With thousands, on a chunk edge (at
// most half a chunk, a quarter of a column, away): found and summarised from
// the chunks' own small arrays, so a view not drawn before reads little of
// the gigabyte of a full-length run. Every point still falls in one column.
// A snapped edge the last trace used stays while it is within a quarter of a
// column of the exact edge (known from two X kept with the column, no point
// read): as the view widens with every new point, the columns of the history
// keep their points, and a frame that adds nothing visible draws nothing.
class ColumnEdges {
public:
    ColumnEdges(const PointStore& s, LineColumns& columns, qsizetype first, qsizetype last, int count)
        : s_(s), columns_(columns), last_(last), guess_((last - first) / count), edge_(first),
          snap_(guess_ >= 4 * PointStore::kBucketSize), snapToChunks_(guess_ >= 2 * PointStore::kChunkSize)
    {
    }
    // The right edge of column `at`, which begins at point lo, for the
    // exact edge at X edgeX.
    qsizetype Next(size_t at, qsizetype lo, double edgeX)
    {
        if (snap_) {
            const qsizetype kept = columns_.KeptEdge(at, lo, last_, edgeX, s_);
            if (kept >= 0) {
                edge_ = kept;
                margin_ = std::min(margin_, columns_.KeptMargin(at, edgeX));
                return kept;
            }
        }
        margin_ = 0;  // an edge found again may be found elsewhere next time
        if (snapToChunks_) {
            const qsizetype next = std::clamp(s_.NearestChunkEdge(edgeX), lo, last_);
            guess_ = std::max<qsizetype>(next - edge_, 2 * PointStore::kChunkSize);
            edge_ = next;
            columns_.Set(at, lo, next, guess_ / 4);
            return next;
        }
        const qsizetype next = s_.LowerBoundNear(edgeX, edge_, guess_, last_);
        guess_ = next - edge_;  // points per column, and the next edge near it
        edge_ = next;
        if (!snap_)
            return next;
        const qsizetype hi = std::min(last_, (next + PointStore::kBucketSize / 2) & ~(PointStore::kBucketSize - 1));
        columns_.Set(at, lo, hi, guess_ / 4);
        return hi;
    }

    // How far the view's ends may move and every edge given so far stay
    // (see ColumnTrace).
    double Margin() const { return margin_; }

private:
    const PointStore& s_;
    LineColumns& columns_;
    qsizetype last_;
    qsizetype guess_;
    qsizetype edge_;  // the last column's edge before snapping
    bool snap_;
    bool snapToChunks_;
    double margin_ = std::numeric_limits<double>::infinity();
};

}  // namespace

std::vector<QPolygonF> ChannelLine::LinePolygons()
{
    ExactLines lines;
    Trace(lines);
    return lines.Take();
}

std::vector<QPolygon> ChannelLine::ScreenPolygons()
{
    const AxesState now = CurrentAxes();
    if (screenKnown_ && now == screenFor_)
        return screen_;
    ScreenLines lines(&screenTrace_);
    Trace(lines);
    screen_ = lines.Take();
    if (columnTrace_.known)
        columnTrace_.made = screen_;  // shared, not copied
    screenFor_ = now;
    screenKnown_ = now.rect.isValid();
    return screen_;
}

template <typename Lines>
void ChannelLine::Trace(Lines& line)
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    // Only a screen trace by columns may go on from the last one, and keep
    // itself for the next.
    const bool mayGoOn = std::exchange(columnTrace_.known, false);
    if (!keyAxis || !valueAxis || points_.Count() == 0)
        return;
    columns_.Follow(points_);
    const AxisMap xPixel(*keyAxis);
    const AxisMap yPixel(*valueAxis);
    const QCPRange range = keyAxis->range();
    Span span;
    span.first = points_.LowerBound(range.lower);
    span.last = points_.UpperBound(range.upper);
    span.from = span.first > 0 ? span.first - 1 : 0;
    span.to = std::min(span.last + 1, points_.Count());
    span.left = xPixel(range.lower);
    const double right = xPixel(range.upper);
    span.direction = right >= span.left ? 1.0 : -1.0;
    span.columns = std::max(1, static_cast<int>(std::ceil(std::fabs(right - span.left))));
    // Few enough that every point as it is costs no more than a column's
    // stroke (four points): the line is exact.
    if (span.last - span.first <= 4 * static_cast<qsizetype>(span.columns))
        TraceEveryPoint(line, span, xPixel, yPixel);
    else
        TraceColumns(line, span, xPixel, yPixel, mayGoOn);
}

template <typename Lines>
void ChannelLine::TraceEveryPoint(Lines& line, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel)
{
    if constexpr (std::is_same_v<Lines, ScreenLines>) {
        if (xPixel.Plain() && yPixel.Plain()) {
            line.AddRun(points_, span.from, span.to, xPixel.Linear(), yPixel.Linear());
            return;
        }
    }
    for (qsizetype i = span.from; i < span.to; ++i)
        AddPoint(line, points_, i, xPixel, yPixel);
    line.Break();
}

// NaN Y inside a column that also holds numbers is too narrow to show as a
// break and is passed over.
template <typename Lines>
void ChannelLine::TraceColumns(Lines& line, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel,
                               bool mayGoOn)
{
    const QCPAxis* valueAxis = mValueAxis.data();
    const QRect rect = valueAxis->axisRect() ? valueAxis->axisRect()->rect() : QRect();
    const PixelsKey key{valueAxis->range().lower, valueAxis->range().upper, rect.left(), rect.top(), rect.width(),
                        rect.height()};
    constexpr bool kScreen = std::is_same_v<Lines, ScreenLines>;
    const QCPRange view = mKeyAxis->range();
    if constexpr (kScreen) {
        if (mayGoOn && xPixel.Plain() && span.from == span.first
            && columnTrace_.GoesOn(points_.Revision(), key, span.left, span.direction, span.columns, span.first,
                                   span.last, view.lower, view.upper)) {
            ++tracesGoneOn_;
            line.Resume(columnTrace_.beforeLast, columnTrace_.made);
            AddSpanColumn(line, span, static_cast<size_t>(span.columns - 1), columnTrace_.lastLo, span.last, xPixel,
                          yPixel, key);
            EndColumns(line, span, xPixel, yPixel);
            columnTrace_.known = true;  // the columns before the last are as they were
            return;
        }
    }
    if (span.from < span.first)
        AddPoint(line, points_, span.from, xPixel, yPixel);
    ColumnEdges edges(points_, columns_, span.first, span.last, span.columns);
    bool pointsMapped = span.from < span.first;  // drawn where the view's ends put them
    qsizetype lo = span.first;
    for (int c = 0; c < span.columns && lo < span.last; ++c) {
        const size_t at = static_cast<size_t>(c);
        if constexpr (kScreen) {
            if (c + 1 == span.columns && !pointsMapped && xPixel.Plain())
                KeepColumnTrace(span, key, view, edges.Margin(), lo, line.Saved());
        }
        const qsizetype hi = c + 1 < span.columns
            ? edges.Next(at, lo, xPixel.Inverse(span.left + span.direction * (c + 1)))
            : span.last;
        if (hi > lo && !AddSpanColumn(line, span, at, lo, hi, xPixel, yPixel, key))
            pointsMapped = true;
        lo = std::max(lo, hi);
    }
    EndColumns(line, span, xPixel, yPixel);
}

// The trace as it stands before its last column, which begins at point
// lastLo, for the next trace to go on from.
void ChannelLine::KeepColumnTrace(const Span& span, const PixelsKey& key, const QCPRange& view, double margin,
                                  qsizetype lastLo, const ScreenLines::State& beforeLast)
{
    ColumnTrace& t = columnTrace_;
    t.known = true;
    t.revision = points_.Revision();
    t.key = key;
    t.left = span.left;
    t.direction = span.direction;
    t.columns = span.columns;
    t.first = span.first;
    t.lower = view.lower;
    t.upper = view.upper;
    t.margin = margin;
    t.lastLo = lastLo;
    t.beforeLast = beforeLast;
    t.made.clear();  // the trace's polygons, once it has made them (ScreenPolygons)
}

// Pixel column `at`, the points [lo, hi): false when it drew the points
// themselves (two or fewer), where the view's ends put them.
template <typename Lines>
bool ChannelLine::AddSpanColumn(Lines& line, const Span& span, size_t at, qsizetype lo, qsizetype hi,
                                const AxisMap& xPixel, const AxisMap& yPixel, const PixelsKey& key)
{
    if (hi - lo <= 2) {
        for (qsizetype i = lo; i < hi; ++i)
            AddPoint(line, points_, i, xPixel, yPixel);
        return false;
    }
    LineColumns::Column& column = columns_.Read(at, lo, hi, points_);
    if (column.extent.Empty()) {
        line.Break();
        return true;
    }
    // The stroke already covers the last point; it is only needed to join
    // the next column or point (so the newest points, arriving in the last
    // column, change the drawing only when they widen it).
    const bool joinLast = hi < span.last || span.to > span.last;
    AddColumn(line, span.left + span.direction * (static_cast<double>(at) + 0.5), column, yPixel, key, joinLast);
    return true;
}

// The point after the view, if any, and the end of the line.
template <typename Lines>
void ChannelLine::EndColumns(Lines& line, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel)
{
    if (span.to > span.last)
        AddPoint(line, points_, span.last, xPixel, yPixel);
    line.Break();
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

}  // namespace rm9::channels
