// Sleep held off through the execution state of the thread that owns the main
// window: ES_SYSTEM_REQUIRED kept (ES_CONTINUOUS) until cleared with
// ES_CONTINUOUS alone. The display is not kept on.

#include "app/SleepGuard.h"

#include <windows.h>

namespace rm9::app {
namespace {

class ExecutionStateInhibitor final : public SleepInhibitor {
public:
    // The call returns the former state, which may be none at all: it is
    // taken as granted.
    bool Inhibit() override
    {
        SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
        return true;
    }
    void Release() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

}  // namespace

std::unique_ptr<SleepInhibitor> SystemSleepInhibitor()
{
    return std::make_unique<ExecutionStateInhibitor>();
}

}  // namespace rm9::app
