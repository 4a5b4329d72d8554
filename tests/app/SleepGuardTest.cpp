// The sleep guard holds the system's inhibitor exactly while it is wanted.

#include "app/SleepGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace rm9::app {
namespace {

// Counts the calls that get through the guard and remembers whether the system is held. The tests
// drive Want and compare: a repeated wish must not reach the inhibitor again, and a grant is
// matched by one release, at the latest when the guard is destroyed.
class CountingInhibitor final : public SleepInhibitor {
public:
    bool Inhibit() override
    {
        ++inhibits;
        // A refused call still counts in inhibits, which therefore tells attempts, not grants.
        held = grant;
        return grant;
    }
    void Release() override
    {
        ++releases;
        held = false;
    }
    bool grant = true;
    bool held = false;
    int inhibits = 0;
    int releases = 0;
};

TEST(SleepGuardTest, HeldOnceWhileWantedAndGivenBackOnceAfterAndAtTheEnd)
{
    // Declared outside the guard's block so that its counters can be read after the guard is gone.
    CountingInhibitor inhibitor;
    {
        SleepGuard guard(&inhibitor);
        guard.Want(false);
        EXPECT_EQ(inhibitor.inhibits, 0);
        guard.Want(true);
        guard.Want(true);
        EXPECT_TRUE(guard.Holding());
        EXPECT_EQ(inhibitor.inhibits, 1);
        guard.Want(false);
        guard.Want(false);
        EXPECT_FALSE(inhibitor.held);
        EXPECT_EQ(inhibitor.releases, 1);
        // Left held on purpose: the block's end then takes releases from 1 to 2.
        guard.Want(true);
        EXPECT_EQ(inhibitor.inhibits, 2);
    }
    // Destroyed while held: given back.
    EXPECT_FALSE(inhibitor.held);
    EXPECT_EQ(inhibitor.releases, 2);
}

TEST(SleepGuardTest, ARefusalHoldsNothingReleasesNothingAndTheNextRunAsksAgain)
{
    CountingInhibitor inhibitor;
    inhibitor.grant = false;
    SleepGuard guard(&inhibitor);
    guard.Want(true);
    EXPECT_FALSE(guard.Holding());
    guard.Want(false);
    EXPECT_EQ(inhibitor.releases, 0);
    inhibitor.grant = true;
    guard.Want(true);
    EXPECT_TRUE(guard.Holding());
    // One refused attempt plus one granted.
    EXPECT_EQ(inhibitor.inhibits, 2);

    SleepGuard none(nullptr);  // tests and tools that ask nothing of the system
    none.Want(true);
    EXPECT_FALSE(none.Holding());
}

}  // namespace
}  // namespace rm9::app
