// The chart widget: its make-up (lines, axes, note, paint buffer), the one
// way to ask it for a redraw, the view it shows, and the mouse, keys and
// context menu (see ChartView.h; the frames are in ChartFrame.cpp).

#include "channels/ChartView.h"

#include "channels/AxisRange.h"
#include "channels/ChartPaintBuffer.h"
#include "channels/ElapsedTicker.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace rm9::channels {

// The applied range is kept apart from what the axis shows, so that zooming
// never changes what the Y/dY edits set.
class ChartView::KeptYRange final : public AppliedYRange {
public:
    explicit KeptYRange(ChartView& view) : view_(view) {}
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

ChartView::ChartView(QWidget* parent, std::function<qint64()> nowMs)
    : QCustomPlot(parent),
      yRange_(std::make_unique<KeptYRange>(*this)),
      pace_(
          [this] {
              if (frameHook_)
                  frameHook_();
              DrawFrame();
          },
          DisplayPace::kFrameMs, std::move(nowMs)),
      policy_(QCPRange::minRange, QCPRange::maxRange)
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
    AddLinesAndNote();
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

void ChartView::AddLinesAndNote()
{
    AddUnderLines();
    for (int k = 1; k <= kChannelCount; ++k) {
        auto* line = new ChannelLine(xAxis, yAxis);  // the chart owns it
        line->setName(QStringLiteral("Series%1").arg(k));
        line->setPen(QPen(LineColor(k), 1));
        line->setVisible(false);
        series_[static_cast<size_t>(k - 1)] = std::make_unique<ChartLineSeries>(*this, *line);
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
}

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

AppliedYRange& ChartView::YRange()
{
    return *yRange_;
}

void ChartView::RequestRedraw(RedrawCause cause)
{
    switch (cause) {
    case RedrawCause::Changed:
        mustDraw_ = true;
        pace_.Request();
        break;
    case RedrawCause::UserAction:
        mustDraw_ = true;
        pace_.RequestSoon();
        break;
    case RedrawCause::NewPoints:
    case RedrawCause::Texts:
        pace_.Request();
        break;
    case RedrawCause::DataHandled:
        pace_.ServeIfDue();
        break;
    }
}

void ChartView::ShowAppliedYRange()
{
    yAxis->setRange(ShownRange(yRange_->Minimum(), yRange_->Maximum()));
    RequestRedraw(RedrawCause::UserAction);
}

std::optional<ValueRange> ChartView::ShownXExtent() const
{
    std::optional<ValueRange> range;
    for (const auto& series : series_) {
        const ChannelLine& line = series->Line();
        if (!line.visible())
            continue;
        const YExtent e = line.Points().XExtent();
        if (e.Empty())
            continue;
        range = range ? ValueRange{std::min(range->lower, e.min), std::max(range->upper, e.max)}
                      : ValueRange{e.min, e.max};
    }
    return range;
}

void ChartView::BeforeReplot()
{
    if (const std::optional<ValueRange> shown = policy_.RangeToShow(ShownXExtent(), recording_))
        xAxis->setRange(shown->lower, shown->upper);
    note_->setVisible(ViewChanged());
    note_->setText(ViewNote());
}

void ChartView::SetRecording(bool recording)
{
    if (recording_ == recording)
        return;
    recording_ = recording;
    RequestRedraw(RedrawCause::Changed);
}

bool ChartView::ViewChanged() const
{
    return policy_.View() != XView::Whole
        || yAxis->range() != ShownRange(yRange_->Minimum(), yRange_->Maximum());
}

QString ChartView::ViewNote() const
{
    if (policy_.View() == XView::Fixed)
        return QStringLiteral("Просмотр прошлого: Home или двойной щелчок — к текущим данным");
    return QStringLiteral("Масштаб изменён: Home или двойной щелчок — весь график");
}

bool ChartView::Shows(double previousX, double x) const
{
    return policy_.Shows(previousX, x, xAxis->range().upper);
}

void ChartView::UserMovedView()
{
    const std::optional<ValueRange> data = ShownXExtent();
    const QCPRange range = xAxis->range();
    policy_.UserMoved({range.lower, range.upper}, data ? std::optional<double>(data->upper) : std::nullopt);
    RequestRedraw(RedrawCause::Changed);
}

void ChartView::ShowKeyRange(const QCPRange& range)
{
    xAxis->setRange(range);
    UserMovedView();
}

void ChartView::ResetView()
{
    policy_.Reset();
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
    policy_.Fix();  // the zoom redraws at once: keep its range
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
