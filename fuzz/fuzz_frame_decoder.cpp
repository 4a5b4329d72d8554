// The frame decoder against a stream split into random deliveries, with more
// bytes delivered from inside its boxes and dispatches (as a box's nested
// event loop does) and dispatches that throw. Everything it shows and hands
// on must equal what a second decoder shows when fed the same stream in one
// delivery, and no frame step may start inside another.

#include "FuzzSupport.h"
#include "link/FrameDecoder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <random>

namespace {

using namespace rm9;

struct Thrown {};

// Moves a quiet time on at every look, so every bad frame shows its box in
// both runs, whatever the machine's speed.
class EveryBoxClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return ms_ += link::FrameErrorNotices::kQuietMs; }
    QDateTime Now() const override { return {}; }

private:
    mutable qint64 ms_ = 0;
};

class LoggedPanels final : public StatusPanels {
public:
    explicit LoggedPanels(QStringList& log) : log_(log) {}
    void SetPanelText(int panel, const QString& text) override
    {
        log_.append(QStringLiteral("P%1:").arg(panel) + text);
    }

private:
    QStringList& log_;
};

// One decoder with everything it did, in order.
class Run {
public:
    explicit Run(quint64 throwMask)
        : panels_(log), throwMask_(throwMask),
          decoder(panels_, prompts, clock_, [this](const Measurement& m) { Dispatch(m); })
    {
        prompts.log = &log;
    }

    // As the main window feeds: after a throwing dispatch the decoder keeps
    // the rest of the delivery, and an empty delivery decodes it.
    void Deliver(QByteArrayView bytes)
    {
        for (;;) {
            try {
                decoder.Feed(bytes);
                return;
            } catch (const Thrown&) {
                bytes = {};
            }
        }
    }

    // Called inside every box and dispatch: no second one may begin inside it.
    void Inside(const std::function<void()>& more)
    {
        RM9_FUZZ_CHECK(depth_ == 0);
        ++depth_;
        if (more)
            more();
        --depth_;
    }

    QStringList log;
    fuzz::RecordingPrompts prompts;
    std::function<void()> more;  // bytes delivered from inside

private:
    void Dispatch(const Measurement& m)
    {
        log.append(QStringLiteral("M:%1 %2 %3 ")
                       .arg(m.channel)
                       .arg(std::bit_cast<quint64>(m.value), 16, 16, QLatin1Char('0'))
                       .arg(m.unitCode)
                   + QString::fromLatin1(m.channelName.toHex()));
        const int index = measurements_++;
        Inside(more);
        if ((throwMask_ >> (index % 64)) & 1)
            throw Thrown{};
    }

    LoggedPanels panels_;
    EveryBoxClock clock_;
    quint64 throwMask_;
    int measurements_ = 0;
    int depth_ = 0;

public:
    link::FrameDecoder decoder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const quint64 throwMask = in.ConsumeIntegral<quint64>();
    const quint32 splitSeed = in.ConsumeIntegral<quint32>();
    const quint8 maxChunk = in.ConsumeIntegral<quint8>();
    const std::vector<uint8_t> streamBytes = in.ConsumeRemainingBytes<uint8_t>();
    const QByteArray stream(reinterpret_cast<const char*>(streamBytes.data()), qsizetype(streamBytes.size()));

    std::minstd_rand rng(splitSeed);
    qsizetype cursor = 0;
    auto nextChunk = [&]() {
        // 0 to maxChunk + 1 bytes: empty deliveries too, and never stuck at 0.
        const qsizetype n = std::min<qsizetype>(qsizetype(rng() % (qsizetype(maxChunk) + 2)), stream.size() - cursor);
        const QByteArrayView chunk(stream.constData() + cursor, n);
        cursor += n;
        return chunk;
    };

    Run split(throwMask);
    split.more = [&]() {
        if (rng() % 3 == 0 && cursor < stream.size())
            split.decoder.Feed(nextChunk());  // queued, never decoded here
    };
    split.prompts.onBox = [&]() { split.Inside(split.more); };
    while (cursor < stream.size())
        split.Deliver(nextChunk());
    split.Deliver({});  // empty deliveries change nothing

    Run whole(throwMask);
    whole.Deliver(stream);

    RM9_FUZZ_CHECK(split.log == whole.log);
    RM9_FUZZ_CHECK(split.decoder.FrameBuf() == whole.decoder.FrameBuf());
    RM9_FUZZ_CHECK(split.decoder.FramePos() == whole.decoder.FramePos());
    RM9_FUZZ_CHECK(split.decoder.FrameLen() == whole.decoder.FrameLen());
    RM9_FUZZ_CHECK(split.decoder.InFrame() == whole.decoder.InFrame());
    RM9_FUZZ_CHECK(split.decoder.FrameXor() == whole.decoder.FrameXor());
    return 0;
}
