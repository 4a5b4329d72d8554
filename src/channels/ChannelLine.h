#pragma once

// ChannelLine: one channel's line on the chart, the plot's plottable. It
// holds the channel's points, traces them for the axes as they are (on whole
// pixels for the screen, exact for pictures and prints) and draws the trace.

#include "channels/LineColumns.h"
#include "channels/LineTracer.h"
#include "channels/PointStore.h"

#include <qcustomplot.h>

#include <vector>

namespace rm9::channels {

class AxisMap;

// It holds the channel's points (once, in a PointStore) and draws them from
// the store's min/max summary: a pixel column that covers many points is
// drawn as the vertical stroke from their least to their greatest Y, joined
// to its neighbours by the first and last points, so drawing costs as many
// points as there are pixels and no extreme is hidden. When the view holds
// no more than four points a pixel column (the cost of a column's stroke),
// every point is drawn as it is. Points with a NaN or infinite coordinate
// break the line.
//
// Tracing updates what the line keeps of its last trace (the columns read,
// the screen trace, the last screen polygons): the tracing calls are not const.
class ChannelLine final : public QCPAbstractPlottable {
    Q_OBJECT
public:
    ChannelLine(QCPAxis* keyAxis, QCPAxis* valueAxis);
    ~ChannelLine() override;

    PointStore& Points() { return points_; }
    const PointStore& Points() const { return points_; }

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;
    // The polyline that draw() strokes, in pixels, split where the line breaks.
    std::vector<QPolygonF> LinePolygons();
    // The same on whole pixels, as the screen shows it without antialiasing:
    // each point on the pixel it falls in, points on the pixel before them
    // left out.
    std::vector<QPolygon> ScreenPolygons();
    // How many screen traces went on from the last one, the last pixel
    // column alone traced again (ColumnTrace): for tests and figures.
    qsizetype ScreenTracesGoneOn() const { return tracesGoneOn_; }
    // Hands draw() the screen polygons computed for the axes as they are now;
    // it draws them if the axes are still so (no work twice in one frame).
    void Prepare(std::vector<QPolygon> polygons);
    void ForgetPrepared();
    // Sets the pixels of `line` (a screen polygon) in the screen's paint
    // buffer as draw() does there, inside `clip` and, if valid, `only`; false
    // when it needs a painter (a wider or translucent pen, a point far off).
    bool DrawPixels(QImage& image, const QRect& clip, const QPolygon& line, const QRect& only = QRect()) const;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    // What the axes were when a drawing was computed.
    struct AxesState {
        QRect rect;
        QCPRange x;
        QCPRange y;
        quint64 revision = 0;
        qsizetype count = 0;
        bool operator==(const AxesState&) const = default;
    };
    // The points one trace covers and the view's pixel columns.
    struct Span {
        qsizetype first = 0, last = 0;  // [first, last) lie in the view
        qsizetype from = 0, to = 0;     // one point more on each side
        double left = 0;                // the view's left edge in pixels
        double direction = 1;           // +1: pixels grow to the right
        int columns = 1;
    };
    AxesState CurrentAxes() const;
    // Walks the line in pixels for the axes as they are now, handing each
    // point to lines.Add(x, y) and each break to lines.Break().
    template <typename Lines>
    void Trace(Lines& lines);
    // Every point of the span as it is.
    template <typename Lines>
    void TraceEveryPoint(Lines& lines, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel);
    // One pixel column at a time: its first point, its stroke, its last point.
    // With the screen's lines, it goes on from the last trace when it can (ColumnTrace).
    template <typename Lines>
    void TraceColumns(Lines& lines, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel, bool mayGoOn);
    template <typename Lines>
    bool AddSpanColumn(Lines& lines, const Span& span, size_t at, qsizetype lo, qsizetype hi, const AxisMap& xPixel,
                       const AxisMap& yPixel, const PixelsKey& key);
    void KeepColumnTrace(const Span& span, const PixelsKey& key, const QCPRange& view, double margin, qsizetype lastLo,
                         const ScreenLines::State& beforeLast);
    template <typename Lines>
    void EndColumns(Lines& lines, const Span& span, const AxisMap& xPixel, const AxisMap& yPixel);

    PointStore points_;
    LineColumns columns_;
    ColumnTrace columnTrace_;  // the last screen trace by columns
    qsizetype tracesGoneOn_ = 0;
    std::vector<QPolygon> prepared_;
    AxesState preparedFor_;
    bool hasPrepared_ = false;
    // The screen polygons of the last trace of every point, continued with
    // the points appended since while the axes stay as they are.
    ScreenTrace screenTrace_;
    // The last screen polygons and the axes and points they are for: a
    // frame in which this line got no point takes them as they are.
    std::vector<QPolygon> screen_;
    AxesState screenFor_;
    bool screenKnown_ = false;
};

}  // namespace rm9::channels
