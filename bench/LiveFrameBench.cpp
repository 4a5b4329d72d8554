// One display frame of a recording at the 9600-baud line rate, in the real
// main window: the instrument's frames of 40 ms (2 or 3, 62.5 a second) go
// through the window's decoding and dispatch, then the event loop runs until
// the chart's frame is served (drawn, or found to change no pixel). CPU time
// per frame (median and least of 5 runs), with 8 channels shown over a
// history of 1 k or 1 M points each;
// at 25 frames a second, 0.8 ms a frame is 2 % of a core. The figure leaves
// out the serial port and the event loop's waits (see rm9-loadmeter).
#include "Simulator.h"
#include "app/MainWindow.h"
#include "channels/ChartView.h"
#include "common/Clock.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using rm9::channels::ChartView;
using rm9::channels::Point;

struct Window {
    rm9::testing_support::FakePrompts prompts;
    rm9::ManualClock clock;
    rm9::testing_support::NullPort port;
    rm9::link::ComPortMap ports;
    rm9::table::MeasurementTable table{prompts};
    rm9::sensorarray::IonStore store;
    QTemporaryDir dir;
    rm9::app::MainWindow window{{prompts, clock, port, ports, table, store, dir.path(), false}};
    rm9::sim::Instrument instrument{{}, 1};
    qint64 sent = 0;

    // Connected and recording over `history` points a channel, all 8 shown;
    // the chart at the window's designed size, or `chart` when given.
    Window(qint64 history, QSize chart)
    {
        window.show();
        QCoreApplication::processEvents();
        if (chart.isValid()) {
            window.resize(window.size() + chart - window.Chart().size());
            QCoreApplication::processEvents();
        }
        for (int k = 1; k <= 8; ++k)
            window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k))->click();
        window.findChild<QPushButton*>(QStringLiteral("BitBtn7"))->click();  // "Вкл"
        for (int k = 1; k <= 8; ++k) {
            std::vector<Point> points;
            points.reserve(static_cast<size_t>(history));
            for (qint64 i = 0; i < history; ++i)
                points.push_back({(i - history) * 0.128, 100.0 * std::sin(i * 1e-3 * k)});
            window.Channels().SeriesOf(k).ReplaceSorted(std::move(points));
        }
        window.findChild<QPushButton*>(QStringLiteral("Button8"))->click();  // "Старт"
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
    Window w(state.range(0), chart);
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
