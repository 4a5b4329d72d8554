#include "app/SleepGuard.h"

namespace rm9::app {

SleepGuard::SleepGuard(SleepInhibitor* inhibitor) : inhibitor_(inhibitor) {}

SleepGuard::~SleepGuard()
{
    Want(false);
}

void SleepGuard::Want(bool wanted)
{
    if (wanted == wanted_ || !inhibitor_)
        return;
    wanted_ = wanted;
    if (wanted) {
        // Refused (no bus, no logind): the run goes on all the same, and the
        // next run asks again.
        holding_ = inhibitor_->Inhibit();
    } else if (holding_) {
        inhibitor_->Release();
        holding_ = false;
    }
}

}  // namespace rm9::app
