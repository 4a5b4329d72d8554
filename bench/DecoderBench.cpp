#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"

#include <benchmark/benchmark.h>

namespace {

using rm9::link::EncodeMeasurementFrame;
using rm9::link::FrameDecoder;

class KeepPanels final : public rm9::StatusPanels {
public:
    void SetPanelText(int panel, const QString& text) override { panels[panel & 3] = text; }
    QString panels[4];
};

class NoPrompts final : public rm9::Prompts {
public:
    void Error(const QString&) override { ++errors; }
    void Information(const QString&) override {}
    void ApplicationError(const QString&) override {}
    QString SaveFileName(const rm9::FileDialogRequest&) override { return {}; }
    QString OpenFileName(const rm9::FileDialogRequest&) override { return {}; }
    long errors = 0;
};

// Valid measurement frames for all eight channels with changing values,
// delivered in blocks of `block` bytes as the link reads them.
void BM_DecodeMeasurementStream(benchmark::State& state)
{
    const qsizetype block = state.range(0);
    constexpr int kFrames = 1 << 16;
    static const char* names[8] = {"pH", "K", "NH4", "NO3", "Ca", "H2PO", "Na", "Cl"};
    QByteArray stream;
    stream.reserve(kFrames * 14);
    for (int i = 0; i < kFrames; ++i)
        stream += EncodeMeasurementFrame(quint8(i % 8), 7.0f + float(i % 1000) * 0.001f, 0x03, names[i % 8]);

    KeepPanels panels;
    NoPrompts prompts;
    double sum = 0;
    long measurements = 0;
    FrameDecoder decoder(panels, prompts, [&](const rm9::Measurement& m) {
        sum += m.Value;
        ++measurements;
    });
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += block)
            decoder.Feed(QByteArrayView(stream).sliced(at, std::min(block, stream.size() - at)));
        benchmark::DoNotOptimize(sum);
    }
    if (prompts.errors != 0 || measurements != long(state.iterations()) * kFrames)
        state.SkipWithError("the stream did not decode cleanly");
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeMeasurementStream)->Arg(14)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
