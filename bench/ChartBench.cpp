// The chart holding the full-length run: eight channels of 7.8 M points each
// (a run of 1,000,000 s at the line rate). Replot into 800 x 600 at the whole
// view and at a 1 % zoom, appending a point (summary included), "Фильтр" of
// one channel, saving and loading one channel's graph file, and a click on a
// channel box until its line is drawn, in the real main window. Resident
// bytes per point are printed after loading 8 x 1 M and 8 x 7.8 M points and
// for points appended one by one. With --live-points every point is as a
// recording makes it (X a whole number of ms, Y a float), which the store
// holds compact; without, any doubles, which it holds as they are.
#include "BenchWindow.h"
#include "app/MainWindow.h"
#include "ProcessFigures.h"
#include "channels/ChartView.h"
#include "channels/FilterSeries.h"
#include "channels/PointStore.h"
#include "files/GraphFileName.h"
#include "files/GraphFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using rm9::bench::CpuSeconds;
using rm9::bench::ResidentBytes;

using rm9::channels::ChartView;
using rm9::channels::Point;

constexpr qsizetype kFullRun = 7'800'000;

// --live-points: points shaped as a recording makes them.
bool livePoints = false;

// Point i of a run at 128 ms a point with Y `y`.
Point Shaped(qsizetype i, double y)
{
    if (!livePoints)
        return {i * 0.128, y};
    return {static_cast<double>(i * 128) / 1000.0, static_cast<double>(static_cast<float>(y))};
}

std::vector<Point> Wave(qsizetype n, int k)
{
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        points.push_back(Shaped(i, 1000.0 * k * std::sin(i * 1e-5 * k) + static_cast<double>(i % 97)));
    return points;
}

using Window = rm9::bench::BenchWindow;

// Every window here has its chart made about 800 x 600.
constexpr QSize kChart(800, 600);

// Resident bytes when the full run's window was made, before its points.
double fullRunWindowResident = 0;

// One window for all benchmarks: 8 x 7.8 M points take a gigabyte.
Window& FullRun()
{
    static Window* w = [] {
        auto* made = new Window(kChart);
        fullRunWindowResident = ResidentBytes();
        for (int k = 1; k <= 8; ++k) {
            made->window.Channels().SeriesOf(k).ReplaceSorted(Wave(kFullRun, k));
            made->Box(k)->setChecked(true);
        }
        return made;
    }();
    return *w;
}

void ReportResidentBytesPerPoint()
{
    const double base = ResidentBytes();
    {
        Window w(kChart);
        const double before = ResidentBytes();
        for (int k = 1; k <= 8; ++k)
            w.window.Channels().SeriesOf(k).ReplaceSorted(Wave(1'000'000, k));
        std::printf("resident bytes per point after loading 8 x 1 M: %.2f\n",
                    static_cast<double>(ResidentBytes() - before) / 8e6);
        w.window.Run().Clear();
        const double cleared = ResidentBytes();
        // Appended one by one, as a recording does.
        for (int i = 0; i < 1'000'000; ++i) {
            for (int k = 1; k <= 8; ++k) {
                const Point p = Shaped(i, std::sin(i * 1e-3) * k);
                w.window.Channels().SeriesOf(k).Append(p.x, p.y);
            }
        }
        std::printf("resident bytes per point appended live (8 x 1 M): %.2f\n",
                    static_cast<double>(ResidentBytes() - cleared) / 8e6);
    }
    // As a fresh process would start: what that window held is given back
    // (a program gives back a cleared run's points; this one was destroyed).
    rm9::channels::ReturnFreedMemory();
    FullRun();
    // As for 8 x 1 M: what the points cost over the window that shows them.
    // The whole process over the program before any window adds the
    // window's own fixed cost (fonts, style, backing store, chart buffers).
    const double loaded = ResidentBytes();
    std::printf("resident bytes per point after loading 8 x 7.8 M: %.3f; whole process over the empty program: %.3f "
                "(the window alone: %.1f MB)\n",
                (loaded - fullRunWindowResident) / (8.0 * kFullRun), (loaded - base) / (8.0 * kFullRun),
                (fullRunWindowResident - base) / 1e6);
}

void BM_ReplotFullRunWholeView(benchmark::State& state)
{
    ChartView& chart = FullRun().Chart();
    chart.ResetView();
    for (auto _ : state)
        chart.replot(QCustomPlot::rpImmediateRefresh);
    state.counters["width"] = chart.width();
    state.counters["height"] = chart.height();
}
BENCHMARK(BM_ReplotFullRunWholeView)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same, each replot of a view the chart has not drawn before (the
// whole view and one a tenth narrower, in turn): no pixel column's edges or
// summary kept from the frame before. (A view only a hair narrower keeps
// its columns: column edges stay while within a quarter of a column.)
void BM_ReplotFullRunWholeViewCold(benchmark::State& state)
{
    ChartView& chart = FullRun().Chart();
    const double end = (kFullRun - 1) * 0.128;
    bool narrow = false;
    for (auto _ : state) {
        state.PauseTiming();
        narrow = !narrow;
        if (narrow)
            chart.ShowKeyRange(QCPRange(end * 0.1, end));
        else
            chart.ResetView();
        state.ResumeTiming();
        chart.replot(QCustomPlot::rpImmediateRefresh);
    }
    chart.ResetView();
}
BENCHMARK(BM_ReplotFullRunWholeViewCold)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ReplotFullRunOnePercent(benchmark::State& state)
{
    ChartView& chart = FullRun().Chart();
    const double end = (kFullRun - 1) * 0.128;
    chart.ShowKeyRange(QCPRange(0.40 * end, 0.41 * end));
    for (auto _ : state)
        chart.replot(QCustomPlot::rpImmediateRefresh);
    chart.ResetView();
}
BENCHMARK(BM_ReplotFullRunOnePercent)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A point appended to a shown channel, as the dispatch does: store, summary
// and the redraw request.
void BM_AppendPoint(benchmark::State& state)
{
    ChartView chart;
    rm9::channels::Series& series = chart.SeriesOf(1);
    series.SetActive(true);
    double x = 0;
    qsizetype ms = 0;
    for (auto _ : state) {
        if (livePoints)  // 1 ms apart
            series.Append(static_cast<double>(ms++) / 1000.0, static_cast<float>(std::sin(x)));
        else
            series.Append(x, std::sin(x));
        x += 0.001;
        if (series.Count() >= kFullRun) {
            state.PauseTiming();
            series.Clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendPoint)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FilterFullRunChannel(benchmark::State& state)
{
    rm9::channels::Series& series = FullRun().window.Channels().SeriesOf(1);
    for (auto _ : state)
        rm9::channels::FilterSeries(series, 3);
}
BENCHMARK(BM_FilterFullRunChannel)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// Both files of one channel ("Запись" writes the binary and the text file).
void BM_SaveFullRunChannel(benchmark::State& state)
{
    Window& w = FullRun();
    QTemporaryDir dir;
    w.window.GraphFiles().SetGraphFileName(dir.filePath(QStringLiteral("run.g01")));
    for (auto _ : state)
        w.window.GraphFiles().WriteChannel(1);
}
BENCHMARK(BM_SaveFullRunChannel)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LoadFullRunChannel(benchmark::State& state)
{
    Window& w = FullRun();
    QTemporaryDir dir;
    w.window.GraphFiles().SetGraphFileName(dir.filePath(QStringLiteral("run.g01")));
    w.window.GraphFiles().WriteChannel(2);
    const QString name = rm9::files::BinaryGraphFileName(dir.filePath(QStringLiteral("run.g01")), 2);
    for (auto _ : state)
        w.window.GraphFiles().LoadFile(name);  // into channel 2 again
}
BENCHMARK(BM_LoadFullRunChannel)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// A click on channel 8's box with the other seven shown: until the chart has
// drawn the line (the redraw runs in the event loop's next turn).
void BM_ClickChannelBoxUntilDrawn(benchmark::State& state)
{
    Window& w = FullRun();
    QSignalSpy replots(&w.Chart(), &QCustomPlot::afterReplot);
    for (auto _ : state) {
        state.PauseTiming();
        w.Box(8)->setChecked(false);
        QCoreApplication::processEvents();
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < rm9::DisplayPace::kLongestWaitMs + 10)
            QCoreApplication::processEvents();
        replots.clear();
        state.ResumeTiming();
        w.Box(8)->click();
        while (replots.isEmpty())
            QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ClickChannelBoxUntilDrawn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--live-points") == 0) {
            livePoints = true;
            std::copy(argv + a + 1, argv + argc, argv + a);
            --argc;
            break;
        }
    }
    std::printf("points: %s\n", livePoints ? "live-shaped (whole ms, float Y)" : "any doubles");
    benchmark::Initialize(&argc, argv);
    ReportResidentBytesPerPoint();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
