/*
 * Reads elapsed time from the steady clock, so setting the system time cannot disturb measured
 * intervals.
 */
#include "common/Clock.h"

#include <chrono>

namespace rm9 {

qint64 SystemClock::MonotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QDateTime SystemClock::Now() const
{
    return QDateTime::currentDateTime();
}

}  // namespace rm9
