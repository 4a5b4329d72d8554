#pragma once

// A clock for tests that moves only when told to (common/Clock.h).

#include "common/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace rm9 {

class ManualClock final : public Clock {
public:
    qint64 MonotonicMs() const override { return ms_; }
    QDateTime Now() const override { return now_.addMSecs(ms_); }
    void AdvanceMs(qint64 ms) { ms_ += ms; }
    void SetMs(qint64 ms) { ms_ = ms; }
    // Wall-clock time at MonotonicMs() == 0.
    void SetWallClockBase(const QDateTime& base) { now_ = base; }

private:
    qint64 ms_ = 0;
    QDateTime now_ = QDateTime(QDate(2000, 2, 23), QTime(12, 0, 0));
};

}  // namespace rm9
