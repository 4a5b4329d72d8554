#include "common/DisplayPace.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace rm9 {
namespace {

// A long frame makes the pacing visible without racing the clock.
TEST(DisplayPace, FirstRequestIsServedNextTurnThenAtMostOnceAFrame)
{
    int frames = 0;
    DisplayPace pace([&] { ++frames; }, 60'000);
    pace.Request();
    pace.Request();
    EXPECT_EQ(frames, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);

    pace.Request();  // within the frame: waits
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(pace.Pending());
    pace.Serve();  // served at once when asked
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(pace.Pending());
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 2);  // nothing asked, nothing drawn
}

TEST(DisplayPace, ARequestAfterAQuietSpellIsServedAtOnce)
{
    int frames = 0;
    DisplayPace pace([&] { ++frames; }, 20);
    pace.Serve();
    QTest::qWait(50);
    pace.Request();
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 2);
}

TEST(DisplayPace, WhatTheUserDidIsServedNextTurnEvenWithinAFrame)
{
    int frames = 0;
    DisplayPace pace([&] { ++frames; }, 60'000);
    pace.Serve();
    pace.Request();  // data within the frame: waits
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
    pace.RequestSoon();  // a click: next turn, and the waiting data comes with it
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(pace.Pending());
}

}  // namespace
}  // namespace rm9
