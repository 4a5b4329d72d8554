// Graph files and smoothing with one channel of a million points.
#include "channels/ChannelPanel.h"
#include "channels/FilterSeries.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFiles.h"
#include "support/NullPrompts.h"

#include <QTemporaryDir>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>

namespace {

using rm9::channels::Point;

constexpr int kPoints = 1'000'000;

// Elapsed times at 10 ms steps and drifting readings, as a long run records them.
std::vector<Point> RunPoints()
{
    std::vector<Point> points;
    points.reserve(kPoints);
    // A fixed seed gives the same points in every run, so timings can be compared.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.5);
    double y = 250.0;
    for (int i = 0; i < kPoints; ++i) {
        // Each reading builds on the last, so the curve wanders instead of scattering around 250.
        y += noise(random);
        // Times rise with the index, from 0 to 9999.99 s, so the points are in order as made.
        points.push_back({i * 0.01, y});
    }
    return points;
}

void BM_BuildBinaryBytes(benchmark::State& state)
{
    // Filled before the loop, so that only building the bytes is timed.
    rm9::channels::VectorSeries series;
    series.ReplaceSorted(RunPoints());
    for (auto _ : state)
        benchmark::DoNotOptimize(rm9::files::BinaryGraphBytes(series));
}
BENCHMARK(BM_BuildBinaryBytes)->Unit(benchmark::kMillisecond);

void BM_BuildTextBytes(benchmark::State& state)
{
    rm9::channels::VectorSeries series;
    series.ReplaceSorted(RunPoints());
    for (auto _ : state)
        benchmark::DoNotOptimize(rm9::files::TextGraphBytes(series, QLatin1Char(',')));
}
BENCHMARK(BM_BuildTextBytes)->Unit(benchmark::kMillisecond);

// WriteChannel: both files built and written to disk (synced, then renamed).
void BM_WriteChannel(benchmark::State& state)
{
    QTemporaryDir dir;
    rm9::channels::MemoryChannelPanel panel;
    rm9::testing_support::NullPrompts prompts;
    rm9::files::GraphFiles files(panel, prompts, QLatin1Char('.'));
    panel.SeriesOf(1).ReplaceSorted(RunPoints());
    panel.SetMarked(1, true);
    // Every iteration writes to the same names, so from the second one on existing files are
    // replaced; the directory removes them at the end.
    files.SetGraphFileName(dir.filePath(QStringLiteral("run")));
    for (auto _ : state)
        files.WriteChannel(1);
}
// Waiting for the disk takes hardly any CPU time, so wall time is what counts here.
BENCHMARK(BM_WriteChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes one binary file outside the timing, then loads it again and again into the same panel.
void Load(benchmark::State& state, bool shuffled)
{
    QTemporaryDir dir;
    std::vector<Point> points = RunPoints();
    if (shuffled)
        std::shuffle(points.begin(), points.end(), std::mt19937(11));
    rm9::channels::VectorSeries source;
    source.ReplaceSorted(std::move(points));  // the file keeps this order
    const QString path = dir.filePath(QStringLiteral("run.g01"));
    rm9::WriteWholeFileOrThrow(path, rm9::files::BinaryGraphBytes(source));

    rm9::channels::MemoryChannelPanel panel;
    rm9::testing_support::NullPrompts prompts;
    rm9::files::GraphFiles files(panel, prompts, QLatin1Char('.'));
    for (auto _ : state) {
        files.LoadFile(path);
        // Checked after each load: a load that added to the points instead of replacing them would
        // give 2,000,000 the second time.
        if (panel.SeriesOf(1).Count() != kPoints)
            state.SkipWithError("not loaded");
    }
}

void BM_LoadSorted(benchmark::State& state) { Load(state, false); }
BENCHMARK(BM_LoadSorted)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same points as the sorted case, so the difference between the two timings is the cost of
// their order.
void BM_LoadShuffled(benchmark::State& state) { Load(state, true); }
BENCHMARK(BM_LoadShuffled)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FilterSeries(benchmark::State& state)
{
    rm9::channels::VectorSeries series;
    series.ReplaceSorted(RunPoints());
    // The series is not refilled, so each pass filters the result of the one before. Reading the
    // last index relies on the number of points staying the same.
    for (auto _ : state) {
        rm9::channels::FilterSeries(series, 10);
        benchmark::DoNotOptimize(series.Y(kPoints - 1));
    }
}
BENCHMARK(BM_FilterSeries)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
