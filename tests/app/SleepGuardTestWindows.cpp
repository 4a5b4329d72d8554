// The execution state of the calling thread: the system is kept awake (not
// the display) while held, and left to sleep after.

#include "app/SleepGuard.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace rm9::app {
namespace {

// The state now; setting the same state again leaves it as it was.
EXECUTION_STATE CurrentState()
{
    const EXECUTION_STATE state = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(state | ES_CONTINUOUS);
    return state;
}

TEST(SleepGuardWindowsTest, TheSystemIsRequiredWhileHeldAndNotAfterTheDisplayNever)
{
    SetThreadExecutionState(ES_CONTINUOUS);
    const std::unique_ptr<SleepInhibitor> inhibitor = SystemSleepInhibitor();
    {
        SleepGuard guard(inhibitor.get());
        guard.Want(true);
        ASSERT_TRUE(guard.Holding());
        EXPECT_EQ(CurrentState(), EXECUTION_STATE(ES_CONTINUOUS | ES_SYSTEM_REQUIRED));
        guard.Want(false);
        EXPECT_EQ(CurrentState() & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), 0u);
        guard.Want(true);
    }
    EXPECT_EQ(CurrentState() & (ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED), 0u);
}

}  // namespace
}  // namespace rm9::app
