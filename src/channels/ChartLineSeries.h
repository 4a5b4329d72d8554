#pragma once

// ChartLineSeries: the Series of one channel as the chart holds it, over the
// channel's line (its PointStore); every change that can show asks the chart
// for a redraw, with its cause.

#include "channels/ChannelLine.h"
#include "channels/Series.h"

#include <functional>

namespace rm9::channels {

class ChartView;

class ChartLineSeries final : public Series {
public:
    ChartLineSeries(ChartView& chart, ChannelLine& line) : chart_(chart), line_(line) {}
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
    bool SmoothInPlace(int a) override;
    bool Active() const override { return line_.visible(); }
    void SetActive(bool active) override;
    ChannelLine& Line() { return line_; }
    const ChannelLine& Line() const { return line_; }

protected:
    const PointStore* Store() const override { return &line_.Points(); }

private:
    void Changed();
    ChartView& chart_;
    ChannelLine& line_;
};

}  // namespace rm9::channels
