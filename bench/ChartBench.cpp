// The chart with eight graphs of a million points each: full replot into an
// 800 x 600 image, the cost of appending a point, and memory per stored point.
#include "channels/ChartView.h"
#include "channels/FilterSeries.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kPoints = 1'000'000;

void Fill(rm9::channels::ChartView& chart)
{
    for (int k = 1; k <= 8; ++k) {
        std::vector<rm9::channels::Point> points;
        points.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            points.push_back({i * 0.1, 1000.0 * k * std::sin(i * 1e-4) + (i % 97)});
        chart.SeriesOf(k).ReplaceSorted(std::move(points));
        chart.SeriesOf(k).SetActive(true);
    }
}

void BM_ReplotEightMillionPoints(benchmark::State& state)
{
    rm9::channels::ChartView chart;
    chart.resize(800, 600);
    Fill(chart);
    chart.LeftAxis().SetMaximum(10000);
    chart.LeftAxis().SetMinimum(-10000);
    for (auto _ : state)
        chart.replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_ReplotEightMillionPoints)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AppendPoint(benchmark::State& state)
{
    rm9::channels::ChartView chart;
    rm9::channels::Series& series = chart.SeriesOf(1);
    double x = 0;
    for (auto _ : state) {
        series.Append(x, x);
        x += 0.001;
        if (series.Count() >= kPoints) {
            state.PauseTiming();
            series.Clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_AppendPoint);

// "Фильтр" on a channel of a million points, through the chart's own series.
void BM_FilterChartSeries(benchmark::State& state)
{
    rm9::channels::ChartView chart;
    rm9::channels::Series& series = chart.SeriesOf(1);
    std::vector<rm9::channels::Point> points;
    for (int i = 0; i < kPoints; ++i)
        points.push_back({i * 0.1, std::sin(i * 1e-3) + (i % 7)});
    series.ReplaceSorted(points);
    for (auto _ : state)
        rm9::channels::FilterSeries(series, 3);
}
BENCHMARK(BM_FilterChartSeries)->Unit(benchmark::kMillisecond);

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Memory per point for points appended one by one, as a recording stores them.
void ReportMemoryPerPoint()
{
    rm9::channels::ChartView chart;
    const long before = ResidentKiB();
    for (int k = 1; k <= 8; ++k) {
        for (int i = 0; i < kPoints; ++i)
            chart.SeriesOf(k).Append(i * 0.5, i);
    }
    const long after = ResidentKiB();
    std::printf("memory per appended point: %.1f bytes (8 x %d points, resident %ld KiB more)\n",
                (after - before) * 1024.0 / (8.0 * kPoints), kPoints, after - before);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ReportMemoryPerPoint();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
