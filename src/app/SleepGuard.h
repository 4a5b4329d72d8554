#pragma once

// Keeps the computer from going to sleep while a recording run records: a
// sleeping computer takes no measurements, and the run's automatic save would
// come hours late. The display may still blank.

#include <memory>

namespace rm9::app {

// The system's way of holding sleep off.
class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Asks the system not to sleep. False when it cannot be asked (no system
    // bus, no login manager): nothing is held then, and nothing is told.
    virtual bool Inhibit() = 0;
    // Lets the system sleep again; nothing when nothing is held.
    virtual void Release() = 0;
};

// This system's: logind's "sleep" inhibitor lock on the system bus
// (SleepGuardPosix.cpp), or the thread's execution state (SleepGuardWindows.cpp).
// It asks nothing of the system before the first Inhibit.
std::unique_ptr<SleepInhibitor> SystemSleepInhibitor();

// Holds the inhibitor while it is wanted, and never twice; gives it back when
// destroyed. Used from the thread that owns the main window.
class SleepGuard {
public:
    explicit SleepGuard(SleepInhibitor* inhibitor);  // null: holds nothing
    ~SleepGuard();
    SleepGuard(const SleepGuard&) = delete;
    SleepGuard& operator=(const SleepGuard&) = delete;

    void Want(bool wanted);
    bool Holding() const { return holding_; }

private:
    SleepInhibitor* inhibitor_;
    bool wanted_ = false;
    bool holding_ = false;
};

}  // namespace rm9::app
