/*
 * Times how fast encoded measurement frames are turned back into measurements. One benchmark hands
 * the bytes straight to the decoder in fixed blocks, the other sends them through the link's queue
 * first, so the two rates show what the queue costs. Both use the same generated stream, built
 * before the timed loop, and count measurements and error boxes. After the loop these must match
 * what was sent, or the run is reported as an error.
 */
#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using rm9::link::EncodeMeasurementFrame;
using rm9::link::FrameDecoder;
using rm9::link::SerialLink;

class KeepPanels final : public rm9::StatusPanels {
public:
    // The mask keeps the index within the four slots: panel 5 lands in slot 1.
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

constexpr int kFrames = 1 << 16;

// Valid measurement frames for all eight channels with changing values.
QByteArray MeasurementStream()
{
    static const char* names[8] = {"pH", "K", "NH4", "NO3", "Ca", "H2PO", "Na", "Cl"};
    QByteArray stream;
    stream.reserve(kFrames * 14);
    // Channel and name both follow i % 8, so they stay in step. Values run from 7.000 to 7.999 and
    // repeat every 1000 frames: frame 1001 is channel 1 with 7.001.
    for (int i = 0; i < kFrames; ++i)
        stream += EncodeMeasurementFrame(quint8(i % 8), 7.0f + float(i % 1000) * 0.001f, 0x03, names[i % 8]);
    return stream;
}

// The stream delivered in blocks of `block` bytes.
void BM_DecodeMeasurementStream(benchmark::State& state)
{
    const qsizetype block = state.range(0);
    const QByteArray stream = MeasurementStream();

    KeepPanels panels;
    NoPrompts prompts;
    double sum = 0;
    long measurements = 0;
    // The totals are captured by reference and run on over all iterations.
    FrameDecoder decoder(panels, prompts, [&](const rm9::Measurement& m) {
        sum += m.value;
        ++measurements;
    });
    for (auto _ : state) {
        for (qsizetype at = 0; at < stream.size(); at += block)
            decoder.Feed(QByteArrayView(stream).sliced(at, std::min(block, stream.size() - at)));
        benchmark::DoNotOptimize(sum);
    }
    // With 3 iterations, 3 * 65536 = 196608 measurements are expected.
    if (prompts.errors != 0 || measurements != long(state.iterations()) * kFrames)
        state.SkipWithError("the stream did not decode cleanly");
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                    benchmark::Counter::kIsRate);
}
// At the 14 bytes a frame reserved above, the first size feeds one frame a call. The second cuts
// frames: 146 take 2044 bytes, so 4 bytes of the next end the block and the decoder must carry
// them over.
BENCHMARK(BM_DecodeMeasurementStream)->Arg(14)->Arg(2048)->Unit(benchmark::kMillisecond);

// A port that has the whole stream waiting at every poll.
class StreamPort final : public rm9::link::Port {
public:
    bool Open(const QString&, int) override { return open_ = true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    void SetBaudRate(int) override {}
    QByteArray Read(qint64 maxBytes) override
    {
        // Copy before removing, and remove only what was copied, since the last read may be
        // shorter than maxBytes.
        QByteArray out = waiting.left(maxBytes);
        waiting.remove(0, out.size());
        return out;
    }
    bool DeviceLost() const override { return false; }
    QByteArray waiting;

private:
    bool open_ = false;
};

// The same stream through the link: read into its queue in one poll, then
// drained in deliveries of 2048 bytes, turn after turn, into the decoder.
void BM_LinkDrainsIntoDecoder(benchmark::State& state)
{
    const QByteArray stream = MeasurementStream();
    KeepPanels panels;
    NoPrompts prompts;
    long measurements = 0;
    FrameDecoder decoder(panels, prompts, [&](const rm9::Measurement&) { ++measurements; });
    StreamPort port;
    SerialLink link(port, prompts, [&](QByteArrayView bytes) { decoder.Feed(bytes); });
    link.Open(QStringLiteral("stream"), 9600);
    for (auto _ : state) {
        // Refilled each iteration because Read consumes it; the shared copy detaches on removal,
        // leaving `stream` whole.
        port.waiting = stream;
        link.ReadPort();
        // No event loop turns here, so the queue is emptied by hand.
        while (link.QueuedBytes() > 0)
            link.DeliverQueued();
    }
    if (prompts.errors != 0 || measurements != long(state.iterations()) * kFrames)
        state.SkipWithError("the stream did not decode cleanly");
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LinkDrainsIntoDecoder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the link's timers need an event dispatcher
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
