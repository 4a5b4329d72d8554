#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace rm9 {

// The computer's clock, injected so that tests never wait (their clock is
// tests/support/ManualClock.h).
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

}  // namespace rm9
