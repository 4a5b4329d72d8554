#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace rm9 {

// The computer's clock, injected so that tests never wait.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock (elapsed times are differences of it).
    virtual qint64 MonotonicMs() const = 0;
    // Local date and time of day.
    virtual QDateTime Now() const = 0;
};

class SystemClock final : public Clock {
public:
    qint64 MonotonicMs() const override;
    QDateTime Now() const override;
};

// A clock that moves only when told to.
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
