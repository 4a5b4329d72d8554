#pragma once

#include <QtGlobal>

#include <array>

namespace rm9::acquisition {

// State shared by the dispatch and the recording run.
struct AcquisitionState {
    bool Recording = false;    // a recording run is on: points are appended only then
    qint64 TimeOriginMs = 0;   // Clock::MonotonicMs() at the last clearing
    bool IntervalGate = true;  // closed: measurements reach no channel
    // Channels 1..8 (index k - 1) whose points came from a graph file or a
    // recovered journal since the last clearing: they carry no clock time.
    std::array<bool, 8> ChannelsWithoutClock{};
};

}  // namespace rm9::acquisition
