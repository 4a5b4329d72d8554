#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace rm9::acquisition {

// The measurement interval timer (object name "Timer1") as the dispatch
// drives it. Tests use a manual one and fire it themselves
// (tests/support/ManualIntervalTimer.h).
class IntervalTimer {
public:
    virtual ~IntervalTimer() = default;
    virtual bool IsRunning() const = 0;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
};

// Over a QTimer on the user-interface thread; `onExpiry` is OnIntervalTimeout.
class QtIntervalTimer final : public IntervalTimer {
public:
    explicit QtIntervalTimer(std::function<void()> onExpiry)
    {
        timer_.setObjectName(QStringLiteral("Timer1"));
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, std::move(onExpiry));
    }
    bool IsRunning() const override { return timer_.isActive(); }
    void Start(int intervalMs) override { timer_.start(intervalMs); }
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

}  // namespace rm9::acquisition
