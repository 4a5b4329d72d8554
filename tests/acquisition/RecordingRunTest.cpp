#include "acquisition/RecordingRun.h"
#include "Fakes.h"
#include "support/ManualClock.h"
#include "support/ManualIntervalTimer.h"

#include <gtest/gtest.h>

namespace rm9::acquisition {
namespace {

class RecordingRunTest : public testing::Test {
protected:
    RecordingRunTest()
        : run_(state_, channels_, table_, view_, clock_, [this](int k) { written_.push_back(k); }, '.'),
          dispatcher_(state_, display_, channels_, table_, timer_, clock_,
                      {nullptr, [this](double e) { run_.CountdownStep(e); }}, '.')
    {
        run_.Clear();
    }
    // The time is absolute on the manual clock, not a step from the previous measurement.
    void MeasureAt(qint64 ms, quint8 channel = 0)
    {
        clock_.SetMs(ms);
        dispatcher_.Dispatch(MakeMeasurement(channel, 1.0));
    }

    AcquisitionState state_;
    channels::MemoryChannelPanel channels_;
    FakeTable table_;
    FakeRunView view_;
    ManualClock clock_;
    FakeDisplay display_;
    ManualIntervalTimer timer_;
    std::vector<int> written_;
    // Stands before the dispatcher, whose countdown callback calls into it.
    RecordingRun run_;
    Dispatcher dispatcher_;
};

TEST_F(RecordingRunTest, RunLengthCountsFromTheClearingNotFromStart)
{
    channels_.SetMarked(1, true);
    run_.SetRunLength(10);
    clock_.SetMs(3000);
    run_.StartStop();
    EXPECT_EQ(view_.button8, QStringLiteral("Стоп"));
    MeasureAt(4500);
    EXPECT_EQ(view_.caption, QStringLiteral("РИВОМЕР-9 (5.50)"));
    EXPECT_EQ(view_.title, QStringLiteral("5.50"));
    MeasureAt(9999);
    EXPECT_TRUE(state_.recording);
    MeasureAt(10000);
    EXPECT_FALSE(state_.recording);
    EXPECT_EQ(view_.button8, QStringLiteral("Старт"));
    EXPECT_EQ(view_.caption, QStringLiteral("РИВОМЕР-9"));
    EXPECT_EQ(view_.title, QStringLiteral("RM-9"));
    EXPECT_EQ(channels_.SeriesOf(1).Count(), 2);  // the last one ended the run
}

TEST_F(RecordingRunTest, RunLengthZeroEndsAtTheFirstMeasurementWhichIsNotPlotted)
{
    channels_.SetMarked(1, true);
    run_.SetRunLength(0);
    run_.StartStop();
    MeasureAt(0);
    EXPECT_FALSE(state_.recording);
    EXPECT_EQ(channels_.SeriesOf(1).Count(), 0);
}

TEST_F(RecordingRunTest, StopByButtonSavesNothingAndStaysArmed)
{
    channels_.SetMarked(1, true);
    run_.SetAutoSaveFile(QStringLiteral("run1.g01"));
    run_.StartStop();
    MeasureAt(100);
    // StartStop toggles, so this second call is the manual stop. It writes no channel and leaves
    // the chosen file name in place for a later run.
    run_.StartStop();
    EXPECT_TRUE(written_.empty());
    EXPECT_EQ(view_.autoSave, QStringLiteral("run1.g01"));
    EXPECT_EQ(view_.title, QStringLiteral("RM-9"));
}

TEST_F(RecordingRunTest, AutomaticStopSavesMarkedChannelsOnceAndDisarms)
{
    channels_.SetMarked(1, true);
    channels_.SetMarked(3, true);
    run_.SetRunLength(1);
    run_.SetAutoSaveFile(QStringLiteral("run1.g01"));
    run_.StartStop();
    MeasureAt(500, 2);
    // Byte 7 is channel 8, which is not marked, yet its arrival at 1000 ms uses up the 1 s length.
    MeasureAt(1000, 7);  // any measurement runs the countdown, even of an unmarked channel
    EXPECT_EQ(written_, (std::vector<int>{1, 3}));
    EXPECT_EQ(view_.autoSave, QString());
    run_.StartStop();
    // Nothing was cleared in between, so 5 s have passed against a length of 1 s and this run also
    // ends by itself. It finds no armed name and adds nothing to the list.
    MeasureAt(5000);
    EXPECT_EQ(written_, (std::vector<int>{1, 3}));  // the next run saves nothing
}

TEST_F(RecordingRunTest, ClearingDuringARunEmptiesAndRestartsTheCount)
{
    channels_.SetMarked(1, true);
    run_.SetRunLength(100);
    run_.StartStop();
    MeasureAt(60'000);
    ASSERT_EQ(channels_.SeriesOf(1).Count(), 1);
    const int clearsBefore = table_.clears;
    run_.Clear();
    EXPECT_EQ(channels_.SeriesOf(1).Count(), 0);
    EXPECT_EQ(table_.clears, clearsBefore + 1);
    EXPECT_TRUE(state_.recording);
    MeasureAt(60'250);
    EXPECT_EQ(view_.caption, QStringLiteral("РИВОМЕР-9 (99.75)"));
    EXPECT_EQ(channels_.SeriesOf(1).X(0), 0.25);
}

}  // namespace
}  // namespace rm9::acquisition
