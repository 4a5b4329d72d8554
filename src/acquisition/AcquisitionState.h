#pragma once

#include <QtGlobal>

#include <array>

namespace rm9::acquisition {

// State shared by the dispatch and the recording run.
struct AcquisitionState {
    bool recording = false;    // a recording run is on: points are appended only then
    qint64 timeOriginMs = 0;   // Clock::MonotonicMs() at the last clearing
    // Closed (false) from a second channel-1 measurement within the interval
    // until the interval timer expires: measurements then reach no channel.
    bool intervalGateOpen = true;
    // Channels 1..8 (index k - 1) whose points came from a graph file or a
    // recovered journal since the last clearing: they carry no clock time.
    std::array<bool, 8> channelsWithoutClock{};
};

}  // namespace rm9::acquisition
