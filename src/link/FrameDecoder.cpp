/*
 * Turns the instrument's bytes into measurements, one byte at a time. Feed lets a single call
 * decode at once and hands its bytes to Decode, which fills the frame buffer and keeps a running
 * XOR; a full frame goes to FrameStep, which checks it, sets the panels and calls the dispatch. A
 * frame may be spread over several calls, since its state lives in the members.
 */
#include "link/FrameDecoder.h"

#include <bit>
#include <cstring>
#include <utility>

namespace rm9::link {
namespace {

// Panel 1 shows the channel byte + 1; the 256 texts are made once so that a
// frame costs no number formatting.
const QString& ChannelNumberText(quint8 channelByte)
{
    // Built on the first call; a byte index cannot leave the 256 entries.
    static const std::array<QString, 256> texts = [] {
        std::array<QString, 256> t;
        for (int i = 0; i < 256; ++i)
            t[i] = QString::number(i + 1);
        return t;
    }();
    return texts[channelByte];
}

const Clock& SystemClockInstance()
{
    static const SystemClock clock;
    return clock;
}

}  // namespace

FrameDecoder::FrameDecoder(StatusPanels& status, Prompts& prompts, const Clock& clock,
                           std::function<void(const Measurement&)> dispatch)
    : status_(status), notices_(prompts, clock), dispatch_(std::move(dispatch))
{
}

FrameDecoder::FrameDecoder(StatusPanels& status, Prompts& prompts,
                           std::function<void(const Measurement&)> dispatch)
    : FrameDecoder(status, prompts, SystemClockInstance(), std::move(dispatch))
{
}

// The buffer and pending_ stay as they are; position and XOR are set anew by the next sync byte.
void FrameDecoder::Reset()
{
    frameLen_ = 0;
    inFrame_ = false;
}

void FrameDecoder::Feed(QByteArrayView bytes)
{
    if (busy_) {
        // Entered again from a nested event loop of this delivery's frame step.
        pending_.append(bytes.data(), bytes.size());
        return;
    }
    busy_ = true;
    // Clears busy_ on an exception too; otherwise every later Feed would only queue.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    // Bytes waiting here were left by a dispatch that threw, and they are older, so the new ones
    // go behind them.
    if (pending_.isEmpty()) {
        Decode(reinterpret_cast<const quint8*>(bytes.data()), bytes.size());
    } else {
        pending_.append(bytes.data(), bytes.size());
    }
    while (!pending_.isEmpty()) {
        // Taken out before decoding, because a nested Feed may append to pending_ meanwhile.
        const QByteArray work = std::exchange(pending_, QByteArray());
        Decode(reinterpret_cast<const quint8*>(work.constData()), work.size());
    }
}

void FrameDecoder::Decode(const quint8* data, qsizetype size)
{
    qsizetype i = 0;
    try {
        for (; i < size; ++i) {
            const quint8 b = data[i];
            if (!inFrame_) {
                if (b == kSync) {
                    frameBuf_[0] = kSync;
                    frameXor_ = kSync;
                    framePos_ = 1;
                    inFrame_ = true;
                }
                continue;
            }
            // With L = 255 the last position is 257, the end of the buffer. A sync value inside a
            // frame is plain data.
            frameBuf_[framePos_] = b;
            frameXor_ ^= b;
            if (framePos_ == 1)
                frameLen_ = b;
            // L = 11 ends at position 13, the fourteenth byte.
            if (framePos_ == frameLen_ + 2) {
                // Left before the frame step, so that if it throws, decoding resumes by looking
                // for a sync byte.
                inFrame_ = false;
                FrameStep();
            }
            ++framePos_;
        }
    } catch (...) {
        // Nothing that arrived after the frame whose dispatch failed is lost.
        pending_.prepend(reinterpret_cast<const char*>(data + i + 1), size - i - 1);
        throw;
    }
}

void FrameDecoder::FrameStep()
{
    if (frameXor_ != 0) {
        notices_.Report(FrameErrorNotices::Kind::BadCheck);
        return;
    }
    // The panels are set before the command is checked, so an unknown or short frame shows there
    // as well.
    status_.SetPanelTextLazy(3, LazyText::HexBytes(frameBuf_.data(), kShownBytes));
    status_.SetPanelText(1, ChannelNumberText(frameBuf_[8]));
    if (frameBuf_[2] != kMeasurementCommand) {
        notices_.Report(FrameErrorNotices::Kind::UnknownCommand);
        return;
    }
    if (frameLen_ < kMeasurementLength) {
        // Such a frame does not hold the measurement fields; reading them
        // would pass off bytes of earlier frames as a new measurement.
        notices_.Report(FrameErrorNotices::Kind::ShortMeasurement);
        return;
    }
    // Highest byte first: 42 28 00 00 (hex) is 42.0.
    const quint32 bits = (quint32(frameBuf_[3]) << 24) | (quint32(frameBuf_[4]) << 16)
        | (quint32(frameBuf_[5]) << 8) | quint32(frameBuf_[6]);
    Measurement m;
    m.value = static_cast<double>(std::bit_cast<float>(bits));
    m.unitCode = frameBuf_[7] & 0x0F;
    m.channel = frameBuf_[8];
    std::memcpy(nameBytes_.data(), &frameBuf_[9], 4);
    m.channelName = nameBytes_;
    dispatch_(m);
}

}  // namespace rm9::link
