#pragma once

// logind's sleep inhibitor on a given bus: the program's is the system bus,
// tests pass a private bus with a stand-in login manager.

#include "app/SleepGuard.h"

#include <QDBusConnection>
#include <functional>

namespace rm9::app {

inline constexpr int kLogindCallMs = 1000;  // the bus answers at once, or it is not there

// `bus` is asked for its connection at the first Inhibit only.
std::unique_ptr<SleepInhibitor> LogindSleepInhibitor(std::function<QDBusConnection()> bus);

// Why the lock is held, as `systemd-inhibit --list` shows it.
QString SleepInhibitReason();

}  // namespace rm9::app
