// Measurements per second through the frame decoder and the dispatch of the
// real main window, all eight channels marked and recording, without redraws
// (the queued replot never gets an event-loop turn here).
#include "app/MainWindow.h"
#include "common/Clock.h"
#include "link/ComPorts.h"
#include "link/FrameEncoder.h"
#include "link/Port.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QByteArray Stream(int frames)
{
    QByteArray bytes;
    for (int i = 0; i < frames; ++i) {
        bytes += rm9::link::EncodeMeasurementFrame(static_cast<quint8>(i % 8), 7.0f + 0.001f * i, 3, "pH  ");
    }
    return bytes;
}

void BM_DecodeAndDispatch(benchmark::State& state)
{
    rm9::testing_support::FakePrompts prompts;
    rm9::ManualClock clock;
    rm9::testing_support::NullPort port;
    rm9::link::ComPortMap ports;
    rm9::table::MeasurementTable table(prompts);
    rm9::sensorarray::IonStore store;
    QTemporaryDir dir;
    rm9::app::MainWindow window({prompts, clock, port, ports, table, store, dir.path(), false});
    for (int k = 1; k <= 8; ++k)
        window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k))->setChecked(true);
    window.Run().StartStop();
    const int frames = 80'000;
    const QByteArray bytes = Stream(frames);
    for (auto _ : state) {
        state.PauseTiming();
        window.Run().Clear();
        state.ResumeTiming();
        for (qsizetype at = 0; at < bytes.size(); at += 2048) {
            window.ReceiveBytes(
                QByteArrayView(bytes.constData() + at, std::min<qsizetype>(2048, bytes.size() - at)));
            clock.AdvanceMs(1);
        }
    }
    state.counters["measurements/s"] =
        benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndDispatch)->Unit(benchmark::kMillisecond);

}  // namespace
