#pragma once

#include "channels/ChannelPanel.h"
#include "channels/PointStore.h"
#include "channels/Series.h"
#include "channels/YAxis.h"
#include "common/DisplayPace.h"
#include "export/ExportRows.h"

#include <qcustomplot.h>

#include <array>
#include <functional>
#include <memory>

class QMenu;

namespace rm9::channels {

class ChartView;
struct ScreenTrace;

// One channel's line on the chart. It holds the channel's points (once, in a
// PointStore) and draws them from the store's min/max summary: a pixel column
// that covers many points is drawn as the vertical stroke from their least to
// their greatest Y, joined to its neighbours by the first and last points, so
// drawing costs as many points as there are pixels and no extreme is hidden.
// When the view holds no more points than about two per pixel, every point is
// drawn as it is. Points with a NaN or infinite coordinate break the line.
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
    std::vector<QPolygonF> LinePolygons() const;
    // The same on whole pixels, as the screen shows it without antialiasing:
    // each point on the pixel it falls in, points on the pixel before them
    // left out.
    std::vector<QPolygon> ScreenPolygons() const;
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
    AxesState CurrentAxes() const;
    // What a column's pixel rows depend on besides its points.
    struct PixelsKey {
        QCPRange y;
        QRect rect;
        bool operator==(const PixelsKey& o) const { return y == o.y && rect == o.rect; }
    };
    // What a drawing read of pixel column `at`, the points [lo, hi): kept for
    // the next drawing, which reads nothing again while the column holds the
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
        // the vertical axis pixelsFor (kept across frames while it holds).
        bool pixelsKnown = false;
        PixelsKey pixelsFor;
        std::array<int, 4> pixels{};
    };
    // Walks the line in pixels for the axes as they are now, handing each
    // point to lines.Add(x, y) and each break to lines.Break().
    template <typename Lines>
    void Trace(Lines& lines) const;
    bool KeepsEdge(Column& column, double x) const;
    // Column `at`, emptied unless it holds the points [lo, hi) already.
    Column& ColumnSlot(size_t at, qsizetype lo, qsizetype hi) const;
    const Column& ColumnAt(size_t at, qsizetype lo, qsizetype hi) const;
    template <typename Map>
    const std::array<int, 4>& ColumnPixels(size_t at, const Map& yPixel, const PixelsKey& key) const;
    void SetColumn(size_t at, qsizetype lo, qsizetype hi, qsizetype tolerance) const;

    PointStore points_;
    mutable std::vector<Column> columns_;
    mutable quint64 columnsRevision_ = 0;
    mutable qsizetype columnsCount_ = 0;
    std::vector<QPolygon> prepared_;
    AxesState preparedFor_;
    bool hasPrepared_ = false;
    // The screen polygons of the last trace of every point, continued with
    // the points appended since while the axes stay as they are.
    mutable std::unique_ptr<ScreenTrace> screenTrace_;
    // The last screen polygons and the axes and points they are for: a
    // frame in which this line got no point takes them as they are.
    mutable std::vector<QPolygon> screen_;
    mutable AxesState screenFor_;
    mutable bool screenKnown_ = false;
};

// One channel's series over its chart line; every change that can show asks
// the chart for a redraw.
class GraphSeries final : public Series {
public:
    GraphSeries(ChartView& chart, ChannelLine& line) : chart_(chart), line_(line) {}
    qsizetype Count() const override { return line_.Points().Count(); }
    double X(qsizetype i) const override { return line_.Points().X(i); }
    double Y(qsizetype i) const override { return line_.Points().Y(i); }
    void Append(double x, double y) override;
    void Clear() override;
    void SetY(qsizetype i, double y) override;
    void ReplaceSorted(std::vector<Point> points) override;
    void TakePoints(PointStore& points) override;
    std::vector<double> AllY() const override;
    void SetAllY(const std::vector<double>& ys) override;
    const PointStore* Store() const override { return &line_.Points(); }
    bool EditStore(const std::function<void(PointStore&)>& edit) override
    {
        edit(line_.Points());
        Changed();
        return true;
    }
    bool Active() const override { return line_.visible(); }
    void SetActive(bool active) override;
    ChannelLine& Line() { return line_; }

private:
    void Changed();
    ChartView& chart_;
    ChannelLine& line_;
};

// `Chart1`: eight channel lines, no legend or title; the left axis keeps the
// range last applied.
//
// The horizontal view: at first it shows all the shown series and follows them
// as points arrive (while a run records, to a round step past the newest point:
// see SetRecording). Zooming or panning so that the view still reaches the
// newest point keeps it following (same width, moving with the data); zooming
// or panning back in time fixes it, and a note on the chart says so. A
// double-click, the Home key or the context menu entry returns to the whole
// live view. Mouse: drag a rectangle with the left button to zoom, drag with
// the right button to pan (a right click without dragging opens the menu), the
// wheel zooms. Zooming only changes the view: the applied range (LeftAxis())
// stays what the Y/dY edits set.
class ChartView : public QCustomPlot {
    Q_OBJECT
public:
    enum class XView {
        Whole,      // every shown point, following new ones
        FollowEnd,  // a chosen width ending at the newest point
        Fixed,      // where the user left it: looking back
    };

    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    Series& SeriesOf(int channel) { return *series_.at(static_cast<size_t>(channel - 1)); }
    ChannelLine& LineOf(int channel) { return series_.at(static_cast<size_t>(channel - 1))->Line(); }
    YAxis& LeftAxis();
    // Back to the applied vertical range and the whole, following horizontal view.
    void ResetView();
    // Shows this horizontal range as a zoom or pan to it would.
    void ShowKeyRange(const QCPRange& range);
    // Asks for a redraw at display pace (see DisplayPace): many changes make one frame.
    void RequestReplot();
    // The same for what the user just did: drawn at the next turn of the
    // event loop even while data keeps frames coming (DisplayPace::RequestSoon).
    void RequestPromptReplot();
    // The same for new points: the frame is drawn only if it changes a pixel.
    void RequestDataReplot();
    // A frame for the window's other changing texts, which the hook puts on
    // the screen at the start of every frame: one paint for the window.
    void RequestFrame() { pace_.Request(); }
    void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
    // Draws a waiting frame now if it is nearly due (DisplayPace::ServeIfDue):
    // for the handler of arriving data, whose turns then carry the frames.
    void ServeFrameIfDue() { pace_.ServeIfDue(); }
    // Frames drawn, those of them that drew only the changed part of the
    // lines, and frames found to change no pixel (for measurements).
    qint64 FramesDrawn() const { return framesDrawn_; }
    qint64 FramesOfLinesOnly() const { return framesOfLinesOnly_; }
    qint64 FramesSkipped() const { return framesSkipped_; }
    // While a run records, the whole view reaches a little beyond the newest
    // point, to the next round step: the picture then stays put as points
    // come, and is rescaled once a step.
    void SetRecording(bool recording);
    bool ReplotPending() const { return pace_.Pending(); }
    XView HorizontalView() const { return xView_; }
    bool AutoBottomAxis() const { return xView_ == XView::Whole; }
    // The view differs from the whole live view (zoomed, panned); the note shows it.
    bool ViewChanged() const;
    QString ViewNote() const;
    // Whether a point appended at x after a point at previousX can change the picture.
    bool Shows(double previousX, double x) const;
    // The chart's context menu (the caller owns it).
    QMenu* BuildContextMenu();
    // With a handler set, the menu also offers the spreadsheet export of the
    // channels ("Данные: CSV (Excel)", "Данные: XLSX").
    void SetDataExport(std::function<void(dataexport::FileKind kind)> handler) { dataExport_ = std::move(handler); }

    static QColor LineColor(int channel);
    static QColor SwatchColor(int channel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class AppliedYAxis;
    class UnderLines;
    struct Frame;
    // A display-paced frame: drawn unless it would show exactly what the
    // screen shows (same size, ticks, labels, note and line pixels); when
    // only lines changed, only the part of the picture they changed.
    void DrawFrame();
    bool DrawChangedLines(const Frame& frame);
    // Keeps the paint buffer as it is before the lines are drawn, where they are drawn.
    void KeepUnderLines(QCPPainter& painter);
    QImage* ScreenBuffer() const;
    std::unique_ptr<Frame> CurrentFrame() const;
    // What a frame is made of: while it stays the same, so does the frame,
    // which is then not made again (a frame for new texts alone).
    struct FrameInputs {
        QSize size;
        QRect axisRect;
        QCPRange x;
        QCPRange y;
        bool note = false;
        QString noteText;
        std::array<quint64, kChannelCount> revisions{};
        std::array<qsizetype, kChannelCount> counts{};
        std::array<bool, kChannelCount> visible{};
        bool operator==(const FrameInputs&) const = default;
    };
    FrameInputs CurrentInputs() const;
    void BeforeReplot();
    void ShowAppliedYRange();
    // After the user moved the view: following or looking back.
    void UserMovedView();
    bool NewestX(double& x) const;
    void ShowContextMenu(const QPoint& globalPos);

    std::array<std::unique_ptr<GraphSeries>, kChannelCount> series_;
    std::unique_ptr<AppliedYAxis> leftAxis_;
    DisplayPace pace_;
    std::function<void()> frameHook_;
    std::unique_ptr<Frame> drawn_;  // what the screen shows, when known
    FrameInputs drawnInputs_;       // what drawn_ was made of
    bool mustDraw_ = true;
    bool drawingFrame_ = false;
    qint64 framesDrawn_ = 0;
    qint64 framesSkipped_ = 0;
    qint64 framesOfLinesOnly_ = 0;
    // The paint buffer under the lines at the last full frame of a run, in
    // the lines' clip rectangle underRect_ (empty when not kept).
    QImage under_;
    QRect underRect_;
    bool recording_ = false;
    QCPItemText* note_ = nullptr;
    XView xView_ = XView::Whole;
    double followWidth_ = 0;
    double followGap_ = 0;
    bool panning_ = false;
    bool panMoved_ = false;
    QPointF panStart_;
    QCPRange panX_;
    QCPRange panY_;
    std::function<void(dataexport::FileKind)> dataExport_;
};

}  // namespace rm9::channels
