#include "common/Clock.h"
#include "common/Prompts.h"
#include "sensorarray/IonStore.h"
#include "sensorarray/SensorArrayWindow.h"
#include "support/NullPrompts.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

using rm9::sensorarray::IonStore;
using rm9::sensorarray::Real48;
using rm9::sensorarray::Step;

// The 36 cell texts a redraw formats.
void BM_CellTexts(benchmark::State& state)
{
    IonStore store;
    rm9::testing_support::NullPrompts prompts;
    store.ComputeResults(prompts);
    for (auto _ : state)
        for (int c = 0; c < rm9::sensorarray::kIonCount; ++c)
            for (int r = 1; r < rm9::sensorarray::kGridRows; ++r)
                benchmark::DoNotOptimize(store.CellText(c, r, QLatin1Char('.')));
}
BENCHMARK(BM_CellTexts);

// One measurement during a capture with the window shown (offscreen): the
// store, the grid redraw and the repaint.
void BM_CapturedMeasurementShownWindow(benchmark::State& state)
{
    rm9::testing_support::NullPrompts prompts;
    rm9::ManualClock clock;
    IonStore store;
    rm9::sensorarray::SensorArrayWindow window(store, prompts, clock);
    window.show();
    QApplication::processEvents();
    window.ToggleEk1Capture();
    int i = 0;
    for (auto _ : state) {
        store.StoreMeasurement(static_cast<quint8>(i % 8), 100.0 + i * 0.125);
        QApplication::processEvents();
        ++i;
    }
}
BENCHMARK(BM_CapturedMeasurementShownWindow);

// "Результат" when the lookup runs through every row pair without a match.
void BM_ComputeResultsDVOutsideTable(benchmark::State& state)
{
    rm9::testing_support::NullPrompts prompts;
    IonStore store;
    store.Potentials(Step::Ex2)[1] = Real48::FromValue(60);
    for (auto _ : state)
        store.ComputeResults(prompts);
}
BENCHMARK(BM_ComputeResultsDVOutsideTable);

}  // namespace
