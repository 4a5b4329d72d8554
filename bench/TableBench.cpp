// The measurement table's cost: cell writes without and with the shown window, and a clearing.
#include "common/Clock.h"
#include "common/Prompts.h"
#include "table/MeasurementTable.h"
#include "table/TableWindow.h"
#include "table/ReportWindow.h"
#include "support/NullPrompts.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// What the dispatch writes for one measurement of a marked channel while a
// row is open: the time cell, the channel's header cell (usually the same
// text again) and its reading cell.
void WriteMeasurement(rm9::table::MeasurementTable& table, int i)
{
    const int row = table.FilledRows() + 1;
    const int column = 2 + i % 8;
    table.SetCell(1, row, QStringLiteral("12:%1:%2").arg(i / 60 % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
    table.SetCell(column, 0, QStringLiteral("pH"));
    table.SetCell(column, row, QStringLiteral(" %1.000 pX").arg(i));
}

// The table with its window shown (offscreen) and first painted.
struct ShownTable {
    ShownTable()
    {
        window.show();
        QApplication::processEvents();
    }
    rm9::testing_support::NullPrompts prompts;
    rm9::ManualClock clock;
    rm9::table::MeasurementTable table{prompts};
    rm9::table::ReportWindow report;
    rm9::table::TableWindow window{table, report, prompts, clock};
};

void BM_CellWritesNoWindow(benchmark::State& state)
{
    rm9::testing_support::NullPrompts prompts;
    rm9::table::MeasurementTable table(prompts);
    table.Start();
    int i = 0;
    for (auto _ : state)
        WriteMeasurement(table, i++);
}
BENCHMARK(BM_CellWritesNoWindow);

// One measurement written and the shown window repainted (offscreen).
void BM_CellWritesShownWindow(benchmark::State& state)
{
    ShownTable shown;
    rm9::table::MeasurementTable& table = shown.table;
    table.Start();
    int i = 0;
    for (auto _ : state) {
        WriteMeasurement(table, i++);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_CellWritesShownWindow);

// A clearing with the window shown: every cell repainted.
void BM_ClearShownWindow(benchmark::State& state)
{
    ShownTable shown;
    rm9::table::MeasurementTable& table = shown.table;
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 1; r <= 20; ++r)
            for (int c = 1; c < 10; ++c)
                table.SetCell(c, r, QStringLiteral(" %1.000 pX").arg(r * c));
        QApplication::processEvents();
        state.ResumeTiming();
        table.Clear();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ClearShownWindow);

}  // namespace
