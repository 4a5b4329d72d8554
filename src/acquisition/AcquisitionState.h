#pragma once

#include <QtGlobal>

namespace rm9::acquisition {

// State shared by the dispatch and the recording run.
struct AcquisitionState {
    bool Recording = false;    // a recording run is on: points are appended only then
    qint64 TimeOriginMs = 0;   // Clock::MonotonicMs() at the last clearing
    bool IntervalGate = true;  // closed: measurements reach no channel
};

}  // namespace rm9::acquisition
