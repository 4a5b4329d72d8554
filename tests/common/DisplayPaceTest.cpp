// DisplayPace: when requests are served, on a test's clock and the event loop.

#include "common/DisplayPace.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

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
    qint64 now = 0;
    DisplayPace pace([&] { ++frames; }, 20, [&] { return now; });
    pace.Serve();
    now += 50;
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


// Data has its frames drawn in its own turns: a waiting request is served by
// the data's handler from 4/5 of a frame on, and by the timer only at two
// frames when no data came.
TEST(DisplayPace, DataServesItsFrameFromFourFifthsOfAFrameTheTimerAtTwoFrames)
{
    int frames = 0;
    qint64 now = 0;
    DisplayPace pace([&] { ++frames; }, 500, [&] { return now; });
    pace.Serve();
    pace.Request();
    pace.ServeIfDue();  // too early: waits
    EXPECT_EQ(frames, 1);
    now += 450;  // past 4/5, before 2
    ASSERT_TRUE(pace.Pending());
    pace.ServeIfDue();
    EXPECT_EQ(frames, 2);
    EXPECT_FALSE(pace.Pending());

    const qint64 frameAt = now;
    pace.Request();  // no data follows: the timer serves it
    now += 450;
    EXPECT_TRUE(pace.Pending());
    EXPECT_EQ(frames, 2);
    EXPECT_GE(pace.TimerServesAtMs() - frameAt, 1000);  // two frames after the last
    now = pace.TimerServesAtMs();
    pace.Serve();  // as the timer does when it fires
    EXPECT_EQ(frames, 3);
    pace.ServeIfDue();  // nothing waits: nothing drawn
    EXPECT_EQ(frames, 3);
}

// Frames are due a frame apart whatever the data's own rhythm: data every
// 16 ms draws frames 32 and 48 ms apart in turn, 25 a second, all in the
// data's turns (the event loop never runs here, so no timer serves any).
TEST(DisplayPace, DataEvery16MsDraws25FramesASecondInItsOwnTurns)
{
    qint64 now = 0;
    std::vector<qint64> frameTimes;
    DisplayPace pace([&] { frameTimes.push_back(now); }, 40, [&] { return now; });
    for (now = 0; now <= 2000; now += 16) {
        pace.Request();
        pace.ServeIfDue();
    }
    ASSERT_GE(frameTimes.size(), 2u);
    const double perSecond = 1000.0 * double(frameTimes.size() - 1) / double(frameTimes.back() - frameTimes.front());
    EXPECT_NEAR(perSecond, 25.0, 0.5);
    for (size_t i = 1; i < frameTimes.size(); ++i) {
        const qint64 gap = frameTimes[i] - frameTimes[i - 1];
        EXPECT_TRUE(gap == 32 || gap == 48) << "frame " << i << " after " << gap << " ms";
    }
}

// The port hands the instrument's frames over in batches, one every 48 ms.
// Every batch draws its frame in its own turn, also after a frame drawn in
// between for something else (a timer's text), whenever that comes: a
// request that waits is never left to a timer that would wake the program
// before the next batch. (The event loop never runs here: the timer's own
// time is checked, and the frame in between is served in its own turn.)
TEST(DisplayPace, DataInBatchesEvery48MsDrawsItsFramesInItsOwnTurns)
{
    constexpr qint64 kBatchMs = 48;
    for (qint64 offset = 1; offset < kBatchMs; ++offset) {
        qint64 now = 0;
        int frames = 0;
        DisplayPace pace([&] { ++frames; }, 40, [&] { return now; });
        for (qint64 batch = 0; batch <= 1000; batch += kBatchMs) {
            if (batch == 10 * kBatchMs) {
                now = batch - kBatchMs + offset;
                pace.Request();
                if (pace.TimerServesAtMs() == now)
                    pace.Serve();
                ASSERT_FALSE(pace.Pending() && pace.TimerServesAtMs() < batch)
                    << "a timer wakes the program at " << pace.TimerServesAtMs() << " before the batch at " << batch;
            }
            now = batch;
            const int framesBefore = frames;
            pace.Request();
            pace.ServeIfDue();
            if (pace.Pending())
                ASSERT_GT(pace.TimerServesAtMs(), batch + kBatchMs)
                    << "a timer wakes the program before the batch after " << batch << " (text at +" << offset << ")";
            else
                ASSERT_EQ(frames, framesBefore + 1) << "no frame for the batch at " << batch;
        }
        EXPECT_GE(frames, 1000 / kBatchMs);
    }
}

}  // namespace
}  // namespace rm9
