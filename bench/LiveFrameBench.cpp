// One display frame of a recording at the 9600-baud line rate, in the real
// main window: the instrument's frames of 40 ms (2 or 3, 62.5 a second) go
// through the window's decoding and dispatch, then the event loop runs until
// the chart's frame is served (drawn, or found to change no pixel). CPU time
// per frame (median and least of 5 runs), with 8 channels shown over a
// history of 1 k or 1 M points each;
// at 25 frames a second, 0.8 ms a frame is 2 % of a core. The figure leaves
// out the serial port and the event loop's waits (see rm9-loadmeter).
#include "BenchWindow.h"
#include "Simulator.h"
#include "app/MainWindow.h"
#include "channels/ChartView.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using rm9::channels::ChartView;

struct Recording : rm9::bench::BenchWindow {
    rm9::sim::Instrument instrument{{}, 1};
    qint64 sent = 0;

    // Connected and recording over `history` points a channel, all 8 shown;
    // the chart at the window's designed size, or `chart` when given.
    Recording(qint64 history, QSize chart) : BenchWindow(chart)
    {
        rm9::bench::RecordOverHistory(window, history);
        for (int i = 0; i < 50; ++i)
            Frame();
    }

    // 40 ms of the instrument, then the event loop until the chart's frame.
    void Frame()
    {
        ChartView& chart = window.Chart();
        const qint64 served = chart.FramesDrawn() + chart.FramesSkipped();
        const int frames = sent % 5 < 2 ? 3 : 2;  // 2.5 a frame on average
        for (int i = 0; i < frames; ++i) {
            clock.AdvanceMs(16);
            window.ReceiveBytes(instrument.NextFrame(clock.MonotonicMs() / 1000.0));
        }
        ++sent;
        while (chart.FramesDrawn() + chart.FramesSkipped() == served)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

void BM_LiveFrame(benchmark::State& state)
{
    const QSize chart = state.range(1) ? QSize(800, 600) : QSize();
    Recording w(state.range(0), chart);
    const qint64 drawn = w.window.Chart().FramesDrawn();
    for (auto _ : state)
        w.Frame();
    state.counters["drawn"] = benchmark::Counter(static_cast<double>(w.window.Chart().FramesDrawn() - drawn),
                                                 benchmark::Counter::kAvgIterations);
    state.counters["chart_w"] = w.window.Chart().width();
}
BENCHMARK(BM_LiveFrame)
    ->ArgsProduct({{1000, 1'000'000}, {0, 1}})
    ->ArgNames({"history", "800x600"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(5)
    // The least of the runs as well: on a shared machine it varies least.
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
