#pragma once

#include "common/Clock.h"
#include "common/Measurement.h"
#include "common/Prompts.h"
#include "common/StatusPanels.h"
#include "link/FrameErrorNotices.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <functional>

namespace rm9::link {

// Cuts the instrument's byte stream into frames and checks them.
//
// Frame layout (positions from the sync byte):
//   0        sync 0xA5
//   1        L: number of bytes between the length byte and the check byte
//   2        command (0xD2 = measurement)
//   3..L+1   payload
//   L+2      check: XOR of positions 0..L+1, so the XOR of the whole frame is 0
// Measurement payload: 3..6 big-endian IEEE single value, 7 unit (low four
// bits), 8 channel byte (0..7), 9..12 channel name (four Windows-1251 bytes).
//
// A good frame shows its first 15 buffer bytes in status panel 3 (as a
// LazyText, formatted only when shown) and its
// channel byte + 1 in panel 1; a measurement frame is then handed to the
// dispatch. The frame buffer is never cleared: the panel 3 text of a frame
// shorter than 15 bytes ends with bytes that earlier, longer frames left.
// A bad frame (check, command or length) is told through FrameErrorNotices:
// a spell of them shows one box at a time and the rest are counted.
class FrameDecoder {
public:
    static constexpr quint8 kSync = 0xA5;
    static constexpr quint8 kMeasurementCommand = 0xD2;
    // L of a measurement frame that holds every field (14 bytes in all).
    static constexpr quint16 kMeasurementLength = 11;
    static constexpr int kBufferSize = 258;  // the longest frame, L = 255
    static constexpr int kShownBytes = 15;

    // `clock` times the quiet time after an error box; without one the
    // system's clock does.
    FrameDecoder(StatusPanels& status, Prompts& prompts, const Clock& clock,
                 std::function<void(const Measurement&)> dispatch);
    FrameDecoder(StatusPanels& status, Prompts& prompts,
                 std::function<void(const Measurement&)> dispatch);

    // Runs the byte step for every byte, in order. The frame step may open a
    // modal box or run the dispatch, whose nested event loop may feed more
    // bytes: those are queued and decoded after the bytes already being
    // decoded. If the dispatch throws, the bytes after the frame that threw
    // are kept and decoded first by the next Feed, then the exception goes on.
    void Feed(QByteArrayView bytes);

    // Outside a frame, as at start-up: FrameLen := 0, InFrame := false.
    void Reset();

    const std::array<quint8, kBufferSize>& FrameBuf() const { return frameBuf_; }
    quint16 FramePos() const { return framePos_; }
    quint16 FrameLen() const { return frameLen_; }
    bool InFrame() const { return inFrame_; }
    quint8 FrameXor() const { return frameXor_; }

    // Bad frames so far and which of them showed a box.
    const FrameErrorNotices& Notices() const { return notices_; }
    FrameErrorNotices& Notices() { return notices_; }

private:
    void Decode(const quint8* data, qsizetype size);
    void FrameStep();

    StatusPanels& status_;
    FrameErrorNotices notices_;
    std::function<void(const Measurement&)> dispatch_;

    std::array<quint8, kBufferSize> frameBuf_{};
    quint16 framePos_ = 0;
    quint16 frameLen_ = 0;
    bool inFrame_ = false;
    quint8 frameXor_ = 0;

    // The measurement's name bytes, written in place: no allocation per
    // frame unless a copy of the last ones is still held.
    QByteArray nameBytes_{4, '\0'};

    bool busy_ = false;
    QByteArray pending_;  // bytes fed while busy, or left by a throwing dispatch
};

}  // namespace rm9::link
