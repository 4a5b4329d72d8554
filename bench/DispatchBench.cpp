// Measurements per second through the frame decoder and the dispatch of the
// real main window, all eight channels marked and recording, without redraws
// (the queued replot never gets an event-loop turn here); with the crash
// journal off (0) and on (1). And the time a recovery of 8 x 1 M points takes:
// reading the journal and putting the channels back into the window.
#include "app/JournalRecovery.h"
#include "app/MainWindow.h"
#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "link/ComPorts.h"
#include "link/FrameEncoder.h"
#include "link/Port.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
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
    std::unique_ptr<rm9::journal::Journal> journal;
    if (state.range(0) == 1) {
        QString error;
        journal = rm9::journal::Journal::Create(dir.filePath(QStringLiteral("journal")), clock, &error);
    }
    rm9::app::MainWindow window({prompts, clock, port, ports, table, store, dir.path(), false, journal.get()});
    for (int k = 1; k <= 8; ++k)
        window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k))->setChecked(true);
    window.Run().StartStop();
    const int frames = 80'000;
    const QByteArray bytes = Stream(frames);
    for (auto _ : state) {
        state.PauseTiming();
        window.Run().Clear();
        if (journal)
            journal->Sync();
        state.ResumeTiming();
        for (qsizetype at = 0; at < bytes.size(); at += 2048) {
            window.ReceiveBytes(
                QByteArrayView(bytes.constData() + at, std::min<qsizetype>(2048, bytes.size() - at)));
            clock.AdvanceMs(1);
            // The journal's write timer, as often as it fires in the program
            // (every 200 ms, i.e. about every 12 deliveries of 2048 bytes at
            // line rate; far more often here per measurement).
            if (journal)
                journal->Tick();
        }
    }
    state.counters["measurements/s"] =
        benchmark::Counter(static_cast<double>(frames) * state.iterations(), benchmark::Counter::kIsRate);
    if (journal) {
        state.counters["journal bytes"] = static_cast<double>(journal->BytesWritten());
        journal->CloseAndRemove();
    }
}
BENCHMARK(BM_DecodeAndDispatch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A journal of 8 x 1 M line-rate points (62 frames/s) read back and put into a
// window that keeps its own journal, as "Да" does.
void BM_RecoverEightMillionPoints(benchmark::State& state)
{
    QTemporaryDir dir;
    rm9::ManualClock clock;
    QString error;
    QString path;
    {
        std::unique_ptr<rm9::journal::Journal> old = rm9::journal::Journal::Create(dir.filePath(QStringLiteral("old")), clock, &error);
        for (int i = 0; i < 8'000'000; ++i)
            old->Point(1 + i % 8, static_cast<double>(static_cast<qint64>(i) * 1000 / 62) / 1000.0,
                       static_cast<float>(7.0 + 0.001 * (i % 5000)));
        old->Sync();
        path = old->Path();
    }
    rm9::testing_support::FakePrompts prompts;
    rm9::testing_support::NullPort port;
    rm9::link::ComPortMap ports;
    rm9::table::MeasurementTable table(prompts);
    rm9::sensorarray::IonStore store;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<rm9::journal::Journal> current = rm9::journal::Journal::Create(dir.filePath(QStringLiteral("new")), clock, &error);
        auto window = std::make_unique<rm9::app::MainWindow>(
            rm9::app::MainWindowServices{prompts, clock, port, ports, table, store, dir.path(), false, current.get()});
        state.ResumeTiming();
        QElapsedTimer phase;
        phase.start();
        rm9::journal::JournalRead read = rm9::journal::ReadJournal(path);
        const qint64 readMs = phase.restart();
        rm9::app::RestoreRun(*window, std::move(read.run));
        const qint64 restoreMs = phase.restart();
        current->Sync();
        const qint64 syncMs = phase.elapsed();
        state.PauseTiming();
        state.counters["read ms"] = static_cast<double>(readMs);
        state.counters["restore ms"] = static_cast<double>(restoreMs);
        state.counters["sync ms"] = static_cast<double>(syncMs);
        state.counters["points"] = static_cast<double>(window->Channels().SeriesOf(1).Count()) * 8;
        window.reset();
        current->CloseAndRemove();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecoverEightMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
