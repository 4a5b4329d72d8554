#pragma once

#include "channels/ChannelPanel.h"
#include "channels/Series.h"
#include "channels/YAxis.h"

#include <QTimer>
#include <qcustomplot.h>

#include <array>
#include <memory>

namespace rm9::channels {

// One channel's line: the points live once, in the graph's own data (16 bytes
// a point), and every change asks the chart for a redraw (RequestReplot).
class ChartView;

class GraphSeries final : public Series {
public:
    GraphSeries(ChartView& chart, QCPGraph& graph) : chart_(chart), graph_(graph) {}
    qsizetype Count() const override { return graph_.data()->size(); }
    double X(qsizetype i) const override { return graph_.data()->at(static_cast<int>(i))->key; }
    double Y(qsizetype i) const override { return graph_.data()->at(static_cast<int>(i))->value; }
    void Append(double x, double y) override;
    void Clear() override;
    void SetY(qsizetype i, double y) override;
    void ReplaceSorted(std::vector<Point> points) override;
    std::vector<double> AllY() const override;
    void SetAllY(const std::vector<double>& ys) override;
    bool Active() const override { return graph_.visible(); }
    void SetActive(bool active) override;
    QCPGraph& Graph() { return graph_; }

private:
    void Changed();
    ChartView& chart_;
    QCPGraph& graph_;
};

// `Chart1`: eight line graphs, no legend or title; the bottom axis follows the
// shown series, the left axis keeps the range last applied.
//
// Mouse: drag a rectangle with the left button to zoom, drag with the right
// button to pan, the wheel zooms; a double-click returns to the applied
// vertical range and the automatic horizontal range. Zooming only changes the
// view: the applied range (LeftAxis()) stays what the Y/dY edits set.
class ChartView : public QCustomPlot {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    Series& SeriesOf(int channel) { return *series_.at(static_cast<size_t>(channel - 1)); }
    YAxis& LeftAxis();
    // Back to the applied vertical range and the automatic horizontal range.
    void ResetView();
    // Asks for a redraw: however many changes come, the chart is drawn at most
    // once per event-loop turn, and a slow redraw (millions of points) is not
    // repeated sooner than twice its own time, so the window stays responsive.
    void RequestReplot();
    bool AutoBottomAxis() const { return autoBottom_; }

    static QColor LineColor(int channel);
    static QColor SwatchColor(int channel);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class AppliedYAxis;
    void BeforeReplot();
    void ShowAppliedYRange();

    std::array<std::unique_ptr<GraphSeries>, kChannelCount> series_;
    std::unique_ptr<AppliedYAxis> leftAxis_;
    QTimer replotTimer_;
    bool autoBottom_ = true;
    bool panning_ = false;
    QPointF panStart_;
    QCPRange panX_;
    QCPRange panY_;
};

}  // namespace rm9::channels
