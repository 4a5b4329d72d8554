#pragma once

// ChartView: the chart widget, `Chart1`. It owns the eight channel lines and
// their series, puts changes on the screen in display-paced frames
// (ChartFrame.h: drawn only where they change pixels) and turns the mouse and
// keys into views (ChartViewPolicy.h). This file and ChartView.cpp hold the
// widget and its events; ChartFrame.cpp holds its frames.

#include "channels/ChannelLine.h"
#include "channels/ChannelPanel.h"
#include "channels/ChartFrame.h"
#include "channels/ChartLineSeries.h"
#include "channels/ChartViewPolicy.h"
#include "channels/AppliedYRange.h"
#include "common/DisplayPace.h"
#include "export/ExportRows.h"

#include <qcustomplot.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace rm9::channels {

// Why the chart is asked for a redraw; each is served at display pace (see
// DisplayPace), many requests making one frame.
enum class RedrawCause {
    Changed,      // points or settings changed: the frame is drawn whole
    UserAction,   // what the user just did: drawn whole at the next turn of the
                  // event loop, even while data keeps frames coming
    NewPoints,    // points appended: the frame is drawn only if it changes a pixel
    Texts,        // the window's other changing texts, which the frame hook puts
                  // on the screen at the start of every frame: one paint for the window
    DataHandled,  // the handler of arriving data is done: a waiting frame is drawn
                  // now if it is nearly due, so the data's turns carry the frames
};

// Eight channel lines, no legend or title; the left axis keeps the range
// last applied.
//
// The horizontal view: at first it shows all the shown series and follows them
// as points arrive (while a run records, to a round step past the newest point:
// see SetRecording). Zooming or panning so that the view still reaches the
// newest point keeps it following (same width, moving with the data); zooming
// or panning back in time fixes it, and a note on the chart says so. A
// double-click, the Home key or the context menu entry returns to the whole
// live view. Mouse: drag a rectangle with the left button to zoom, drag with
// the right button to pan (a right click without dragging opens the menu), the
// wheel zooms. Zooming only changes the view: the applied range (YRange())
// stays what the Y/dY edits set.
class ChartView : public QCustomPlot {
    Q_OBJECT
public:
    using XView = ChartViewPolicy::XView;

    // nowMs: milliseconds of a steady clock for the display pace (a test's
    // own clock); the program's is the monotonic clock.
    explicit ChartView(QWidget* parent = nullptr, std::function<qint64()> nowMs = {});
    ~ChartView() override;

    Series& SeriesOf(int channel) { return *series_.at(static_cast<size_t>(channel - 1)); }
    ChannelLine& LineOf(int channel) { return series_.at(static_cast<size_t>(channel - 1))->Line(); }
    AppliedYRange& YRange();
    // Back to the applied vertical range and the whole, following horizontal view.
    void ResetView();
    // Shows this horizontal range as a zoom or pan to it would.
    void ShowKeyRange(const QCPRange& range);
    // The one way to ask for a redraw; the cause decides when and how much.
    void RequestRedraw(RedrawCause cause);
    void SetFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }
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
    XView HorizontalView() const { return policy_.View(); }
    bool AutoBottomAxis() const { return policy_.View() == XView::Whole; }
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
    class KeptYRange;
    class UnderLines;
    // A display-paced frame: drawn unless it would show exactly what the
    // screen shows (same size, ticks, labels, note and line pixels); when
    // only lines changed, only the part of the picture they changed.
    void DrawFrame();
    void DrawWholeFrame(std::unique_ptr<ChartFrame> frame);
    bool DrawChangedLines(const ChartFrame& frame);
    // The part of the lines' clip that the axes' lines and ticks leave clear.
    QRect ClearOfAxes(QRect rect) const;
    // The keeper of the picture under the lines, the eight lines over it
    // and the note about the view (hidden).
    void AddLinesAndNote();
    // Puts the keeper of the picture under the lines on the lines' layer.
    void AddUnderLines();
    // Keeps the paint buffer as it is before the lines are drawn, where they are drawn.
    void KeepUnderLines(QCPPainter& painter);
    QImage* ScreenBuffer() const;
    std::unique_ptr<ChartFrame> CurrentFrame();
    FrameInputs CurrentInputs() const;
    void BeforeReplot();
    void ShowAppliedYRange();
    // After the user moved the view: following or looking back.
    void UserMovedView();
    // The finite X extent of the shown lines' points; none when none is shown.
    std::optional<ValueRange> ShownXExtent() const;
    void ShowContextMenu(const QPoint& globalPos);

    std::array<std::unique_ptr<ChartLineSeries>, kChannelCount> series_;
    std::unique_ptr<KeptYRange> yRange_;
    DisplayPace pace_;
    std::function<void()> frameHook_;
    std::unique_ptr<ChartFrame> drawn_;  // what the screen shows, when known
    FrameInputs drawnInputs_;            // what drawn_ was made of
    AxisTicks xTicks_;                   // the frames' ticks, kept while their axis stays
    AxisTicks yTicks_;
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
    ChartViewPolicy policy_;
    bool panning_ = false;
    bool panMoved_ = false;
    QPointF panStart_;
    QCPRange panX_;
    QCPRange panY_;
    std::function<void(dataexport::FileKind)> dataExport_;
};

}  // namespace rm9::channels
