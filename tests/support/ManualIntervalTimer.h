#pragma once

// An interval timer for tests that never fires by itself: the test calls the
// dispatch's expiry handler (acquisition/IntervalTimer.h).

#include "acquisition/IntervalTimer.h"

namespace rm9::acquisition {

class ManualIntervalTimer final : public IntervalTimer {
public:
    bool IsRunning() const override { return running_; }
    void Start(int intervalMs) override
    {
        running_ = true;
        interval_ = intervalMs;
    }
    void Stop() override { running_ = false; }
    int Interval() const { return interval_; }

private:
    bool running_ = false;
    int interval_ = 0;
};

}  // namespace rm9::acquisition
