#include "channels/ChartView.h"

#include "channels/AxisRange.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace rm9::channels {

void GraphSeries::Append(double x, double y)
{
    auto data = graph_.data();
    if (data->isEmpty() || !(x < (data->constEnd() - 1)->key)) {
        data->add(QCPGraphData(x, y));  // the common case: at the end, O(1)
    } else {
        // The container would insert before equal keys; the point must go after
        // the last point with X <= x. Append, then rotate it into place.
        data->add(QCPGraphData((data->constEnd() - 1)->key, y));
        auto last = data->end() - 1;
        last->key = x;
        auto at = std::upper_bound(data->begin(), last, x,
                                   [](double key, const QCPGraphData& p) { return key < p.key; });
        std::rotate(at, last, data->end());
    }
    Changed();
}

void GraphSeries::Clear()
{
    graph_.data()->clear();
    Changed();
}

void GraphSeries::SetY(qsizetype i, double y)
{
    (graph_.data()->begin() + i)->value = y;
    Changed();
}

void GraphSeries::ReplaceSorted(std::vector<Point> points)
{
    QVector<QCPGraphData> data;
    data.reserve(static_cast<qsizetype>(points.size()));
    for (const Point& p : points)
        data.append(QCPGraphData(p.x, p.y));
    points = {};
    graph_.data()->set(data, true);
    Changed();
}

std::vector<double> GraphSeries::AllY() const
{
    const auto data = graph_.data();
    std::vector<double> ys;
    ys.reserve(static_cast<size_t>(data->size()));
    for (auto it = data->constBegin(); it != data->constEnd(); ++it)
        ys.push_back(it->value);
    return ys;
}

void GraphSeries::SetAllY(const std::vector<double>& ys)
{
    auto data = graph_.data();
    size_t i = 0;
    for (auto it = data->begin(); it != data->end() && i < ys.size(); ++it, ++i)
        it->value = ys[i];
    Changed();
}

void GraphSeries::SetActive(bool active)
{
    graph_.setVisible(active);
    Changed();
}

void GraphSeries::Changed()
{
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

ChartView::ChartView(QWidget* parent) : QCustomPlot(parent), leftAxis_(std::make_unique<AppliedYAxis>(*this))
{
    setObjectName(QStringLiteral("Chart1"));
    legend->setVisible(false);
    setLocale(QLocale::system());
    xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ElapsedTicker));
    xAxis->ticker()->setTickCount(8);
    xAxis->setSubTicks(true);
    for (int k = 1; k <= kChannelCount; ++k) {
        QCPGraph* graph = addGraph(xAxis, yAxis);
        graph->setName(QStringLiteral("Series%1").arg(k));
        graph->setPen(QPen(LineColor(k), 1));
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setAdaptiveSampling(true);
        graph->setVisible(false);
        series_[static_cast<size_t>(k - 1)] = std::make_unique<GraphSeries>(*this, *graph);
    }
    setSelectionRectMode(QCP::srmZoom);
    setInteractions(QCP::iRangeZoom);
    // Polylines drawn in one call: the chart holds up to millions of points.
    setPlottingHint(QCP::phFastPolylines, true);
    setNoAntialiasingOnDrag(true);
    axisRect()->setRangeZoomAxes(xAxis, yAxis);
    connect(this, &QCustomPlot::beforeReplot, this, &ChartView::BeforeReplot);
    replotTimer_.setSingleShot(true);
    connect(&replotTimer_, &QTimer::timeout, this, [this] { replot(rpRefreshHint); });
    connect(selectionRect(), &QCPSelectionRect::accepted, this, [this] { autoBottom_ = false; });
    ShowAppliedYRange();
}

ChartView::~ChartView() = default;

YAxis& ChartView::LeftAxis()
{
    return *leftAxis_;
}

void ChartView::ShowAppliedYRange()
{
    double lower = leftAxis_->Minimum();
    double upper = leftAxis_->Maximum();
    if (!(upper - lower > 0)) {
        // A range of zero height is valid for the program but cannot be drawn:
        // show a hair's breadth around it.
        const double pad = std::max(std::fabs(lower) * 1e-9, 1e-9);
        lower -= pad;
        upper += pad;
    }
    yAxis->setRange(lower, upper);
    RequestReplot();
}

void ChartView::BeforeReplot()
{
    if (!autoBottom_)
        return;
    // The axis ignores a range it cannot draw and would stop following the
    // data: only finite X count, and the range is made drawable.
    std::optional<ValueRange> range;
    for (int i = 0; i < graphCount(); ++i) {
        QCPGraph* g = graph(i);
        if (!g->visible())
            continue;
        const auto data = g->data();
        const std::optional<ValueRange> r =
            FiniteKeyRange(data->constBegin(), data->constEnd(), [](const QCPGraphData& p) { return p.key; });
        if (!r)
            continue;
        range = range ? ValueRange{std::min(range->lower, r->lower), std::max(range->upper, r->upper)} : *r;
    }
    if (!range)
        return;
    const ValueRange shown = DrawableRange(*range, QCPRange::minRange, QCPRange::maxRange);
    xAxis->setRange(shown.lower, shown.upper);
}

void ChartView::RequestReplot()
{
    if (replotTimer_.isActive())
        return;
    const double lastMs = replotTime();
    replotTimer_.start(lastMs > 8.0 ? static_cast<int>(2.0 * lastMs) : 0);
}

void ChartView::ResetView()
{
    autoBottom_ = true;
    ShowAppliedYRange();
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        panning_ = true;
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
        const double dx = d.x() / std::max(1, axisRect()->width()) * panX_.size();
        const double dy = d.y() / std::max(1, axisRect()->height()) * panY_.size();
        autoBottom_ = false;
        xAxis->setRange(panX_.lower - dx, panX_.upper - dx);
        yAxis->setRange(panY_.lower + dy, panY_.upper + dy);
        RequestReplot();
        event->accept();
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (panning_ && event->button() == Qt::RightButton) {
        panning_ = false;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event)
{
    ResetView();
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent* event)
{
    autoBottom_ = false;
    QCustomPlot::wheelEvent(event);
}

}  // namespace rm9::channels
