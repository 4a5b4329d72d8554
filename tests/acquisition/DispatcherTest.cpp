/*
 * Checks how the dispatcher turns a measurement into text and passes it to the display, store,
 * table, channels and countdown. The fixture gives a real Dispatcher a clock and a timer moved by
 * hand, so a test sets state and time, dispatches, then reads what arrived. Channel bytes count
 * from 0 and channels from 1: byte 2 is channel 3, with table column 4. Marking, recording and
 * table capture are separate switches, set per test to tell their effects apart.
 */
#include "acquisition/Dispatcher.h"
#include "Fakes.h"
#include "common/LocaleText.h"
#include "support/ManualClock.h"
#include "support/ManualIntervalTimer.h"

#include <gtest/gtest.h>

#include <limits>

namespace rm9::acquisition {
namespace {

struct TextCase {
    double value;
    unsigned unit;
    const char* dot;
    const char* comma;
};

class ReadingTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ReadingTextTest, ValueThenUnitWithEitherSeparator)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(ReadingText(c.value, c.unit, '.'), QString::fromUtf8(c.dot));
    EXPECT_EQ(ReadingText(c.value, c.unit, ','), QString::fromUtf8(c.comma));
}

// The values sit on the edges of the format. Three decimals are shown, but digits past the seventh
// significant one become zero: 12345.678 gives 12345.680, while 1234.5678 gives 1234.568. A half
// in the last place rounds up (0.0005 to 0.001), 3.4e12 takes an exponent, NaN and infinity
// replace the number but keep the unit, and unit 12 appears as its number in brackets.
INSTANTIATE_TEST_SUITE_P(Cases, ReadingTextTest, testing::Values(
    TextCase{7, 0, " 7.000 pX", " 7,000 pX"},
    TextCase{1234.5678, 3, " 1234.568 mV", " 1234,568 mV"},
    TextCase{12345.678, 9, " 12345.680 g/l", " 12345,680 g/l"},
    TextCase{-0.25, 1, " -0.250 mg/l", " -0,250 mg/l"},
    TextCase{0.0005, 2, " 0.001 M/l", " 0,001 M/l"},
    TextCase{3.4e12, 8, " 3.4E12 mS", " 3,4E12 mS"},
    TextCase{std::numeric_limits<double>::quiet_NaN(), 7, " NaN uS", " NaN uS"},
    TextCase{-std::numeric_limits<double>::infinity(), 4, " -Inf kg", " -Inf kg"},
    TextCase{1, 12, " 1.000 [12]", " 1,000 [12]"}));

class DispatcherTest : public testing::Test {
protected:
    DispatcherTest()
        : dispatcher_(state_, display_, channels_, table_, timer_, clock_,
                      {[this](quint8 c, double v) { stored_.push_back({c, v}); },
                       [this](double e) { countdowns_.push_back(e); }},
                      '.')
    {
    }

    AcquisitionState state_;
    FakeDisplay display_;
    channels::MemoryChannelPanel channels_;
    FakeTable table_;
    ManualIntervalTimer timer_;
    ManualClock clock_;
    std::vector<std::pair<quint8, double>> stored_;
    std::vector<double> countdowns_;
    // Declared last: it takes the members above by reference and its callbacks write to stored_
    // and countdowns_, so these are built before it and outlive it.
    Dispatcher dispatcher_;
};

TEST_F(DispatcherTest, UnmarkedChannelUpdatesOnlyTheCommonPlaces)
{
    // Recording and capture are both on, so the missing mark alone keeps channel 3 out of its
    // column, label, readout and series.
    state_.recording = true;
    table_.capture = true;
    clock_.SetMs(1500);
    dispatcher_.Dispatch(MakeMeasurement(2, 7.0));
    EXPECT_EQ(display_.shown, QStringList{QStringLiteral(" 7.000 pX")});
    EXPECT_EQ(stored_.size(), 1u);
    EXPECT_EQ(countdowns_, std::vector<double>{1.5});
    EXPECT_FALSE(table_.Cell(1, 1).isEmpty());  // the time cell
    EXPECT_EQ(table_.Cell(4, 0), QString());
    EXPECT_EQ(table_.Cell(4, 1), QString());
    EXPECT_EQ(channels_.NumberLabel(3), QStringLiteral("3"));
    EXPECT_EQ(channels_.Readout(3), QString());
    EXPECT_EQ(channels_.SeriesOf(3).Count(), 0);
}

// The open row's time cell is the time of day of each measurement, to the
// second, as the clock's wall time and its monotonic time move together; a
// wall clock set anew is followed within a second of the monotonic clock, and
// at once when the monotonic clock went back.
TEST_F(DispatcherTest, TheRowTimeCellFollowsTheTimeOfDay)
{
    table_.capture = true;
    struct Step {
        qint64 ms;
        QTime shown;
    };
    // The wall time starts at 12:00:00 and its fraction is cut, not rounded: 999 ms still shows
    // 12:00:00 and 61,250 ms shows 12:01:01. 86,399,999 ms is one millisecond short of a day,
    // hence 11:59:59. The last step takes the clock back to 500 ms.
    for (const Step& step : {Step{0, QTime(12, 0, 0)}, Step{999, QTime(12, 0, 0)}, Step{1000, QTime(12, 0, 1)},
                             Step{1500, QTime(12, 0, 1)}, Step{61'250, QTime(12, 1, 1)},
                             Step{86'399'999, QTime(11, 59, 59)}, Step{86'400'000, QTime(12, 0, 0)},
                             Step{500, QTime(12, 0, 0)}}) {
        clock_.SetMs(step.ms);
        dispatcher_.Dispatch(MakeMeasurement(0, 1.0));
        EXPECT_EQ(table_.Cell(1, 1), LongTimeText(step.shown)) << step.ms << " ms";
    }
    // From 500 to 1500 ms is one full second, the longest the former wall time may be kept;
    // 15:30:00 plus 1.5 s shows 15:30:01.
    clock_.SetWallClockBase(QDateTime(QDate(2000, 2, 23), QTime(15, 30, 0)));
    clock_.SetMs(1500);
    dispatcher_.Dispatch(MakeMeasurement(0, 1.0));
    EXPECT_EQ(table_.Cell(1, 1), LongTimeText(QTime(15, 30, 1)));
}

TEST_F(DispatcherTest, ChannelByteAboveSevenReachesTheStoreUnchangedAndNoChannel)
{
    // With all eight channels marked, a byte 8 wrongly mapped onto one of them would show up as a
    // plotted point.
    for (int k = 1; k <= 8; ++k)
        channels_.SetMarked(k, true);
    state_.recording = true;
    dispatcher_.Dispatch(MakeMeasurement(8, 1.0));
    ASSERT_EQ(stored_.size(), 1u);
    EXPECT_EQ(stored_[0].first, 8);
    EXPECT_EQ(countdowns_.size(), 1u);
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(channels_.SeriesOf(k).Count(), 0);
}

TEST_F(DispatcherTest, MarkedChannelFollowsEachMeasurementButPlotsOnlyWhileRecording)
{
    channels_.SetMarked(1, true);
    table_.capture = true;
    // Three rows are filled, so the open row is 4; channel 1 writes to its column 2.
    table_.filled = 3;
    clock_.SetMs(2000);
    dispatcher_.Dispatch(MakeMeasurement(0, 7.0, 0, QByteArray("pH  ", 4)));
    EXPECT_EQ(channels_.NumberLabel(1), QStringLiteral("pH  "));
    EXPECT_EQ(channels_.Readout(1), QStringLiteral(" 7.000 pX"));
    EXPECT_EQ(table_.Cell(2, 0), QStringLiteral("pH  "));
    EXPECT_EQ(table_.Cell(2, 4), QStringLiteral(" 7.000 pX"));
    EXPECT_EQ(channels_.SeriesOf(1).Count(), 0);
    EXPECT_TRUE(countdowns_.empty());

    // The measurement before this was not plotted, so the series begins here with a single point,
    // at 2345 ms = 2.345 s.
    state_.recording = true;
    clock_.SetMs(2345);
    dispatcher_.Dispatch(MakeMeasurement(0, 7.5));
    ASSERT_EQ(channels_.SeriesOf(1).Count(), 1);
    EXPECT_EQ(channels_.SeriesOf(1).X(0), 2.345);
    EXPECT_EQ(channels_.SeriesOf(1).Y(0), 7.5);
}

TEST_F(DispatcherTest, ElapsedTimeCountsWholeMillisecondsFromTheOrigin)
{
    channels_.SetMarked(1, true);
    state_.recording = true;
    // 10,001 less the origin 10,000 is 1 ms, plotted as 0.001 s; cutting to whole seconds would
    // give 0.
    state_.timeOriginMs = 10'000;
    clock_.SetMs(10'001);
    dispatcher_.Dispatch(MakeMeasurement(0, 1));
    EXPECT_EQ(channels_.SeriesOf(1).X(0), 0.001);
}

TEST_F(DispatcherTest, NameWithAZeroByteShowsOneCharacter)
{
    channels_.SetMarked(4, true);
    // The length 4 is passed because a bare literal would end at its zero byte, and the bytes
    // behind it would not reach the dispatcher.
    dispatcher_.Dispatch(MakeMeasurement(3, 1, 0, QByteArray("K\0NH", 4)));
    EXPECT_EQ(channels_.NumberLabel(4), QStringLiteral("K"));
    EXPECT_EQ(table_.Cell(5, 0), QStringLiteral("K"));
}

TEST_F(DispatcherTest, RunEndedByTheCountdownDoesNotPlotThatMeasurement)
{
    channels_.SetMarked(1, true);
    state_.recording = true;
    // The test needs its own dispatcher, as the countdown callback must end the recording in the
    // middle of Dispatch(). The plot has to look at the flag after that callback, while the
    // readout is written either way.
    Dispatcher dispatcher(state_, display_, channels_, table_, timer_, clock_,
                          {nullptr, [this](double) { state_.recording = false; }}, '.');
    dispatcher.Dispatch(MakeMeasurement(0, 1));
    EXPECT_EQ(channels_.SeriesOf(1).Count(), 0);
    EXPECT_EQ(channels_.Readout(1), QStringLiteral(" 1.000 pX"));
}

// Bursts of all eight channels once a second with a 5-second interval: the
// burst that starts Timer1 passes whole, later bursts are held back whole until
// the expiry, and the first burst after it passes whole and starts it again.
TEST_F(DispatcherTest, IntervalGateAdmitsWholeBursts)
{
    for (int k = 1; k <= 8; ++k)
        channels_.SetMarked(k, true);
    state_.recording = true;
    dispatcher_.SetIntervalSeconds(5);
    std::vector<int> admittedPerBurst;
    for (int second = 0; second < 12; ++second) {
        clock_.SetMs(second * 1000);
        // Timer1 started at second s expires at s + 5, before that second's burst.
        if (second == 5 || second == 10)
            dispatcher_.OnIntervalTimeout();
        // The series keep growing, so a burst's share is the count after it less the count before:
        // 8 when admitted, 0 when held back.
        qsizetype before = 0;
        for (int k = 1; k <= 8; ++k)
            before += channels_.SeriesOf(k).Count();
        for (quint8 c = 0; c < 8; ++c)
            dispatcher_.Dispatch(MakeMeasurement(c, second));
        qsizetype after = 0;
        for (int k = 1; k <= 8; ++k)
            after += channels_.SeriesOf(k).Count();
        admittedPerBurst.push_back(static_cast<int>(after - before));
        EXPECT_TRUE(timer_.IsRunning());
        EXPECT_EQ(timer_.Interval(), 5000);
    }
    // Seconds 0, 5 and 10 pass whole. A gate that closed on the first measurement of a burst would
    // give 1 there instead of 8.
    EXPECT_EQ(admittedPerBurst, (std::vector<int>{8, 0, 0, 0, 0, 8, 0, 0, 0, 0, 8, 0}));
}

TEST_F(DispatcherTest, IntervalZeroNeverClosesTheGate)
{
    channels_.SetMarked(1, true);
    // The readout ends at 2.000, the last of the values 0, 1 and 2, so the later measurements were
    // not held back.
    for (int i = 0; i < 3; ++i)
        dispatcher_.Dispatch(MakeMeasurement(0, i));
    EXPECT_FALSE(timer_.IsRunning());
    EXPECT_TRUE(state_.intervalGateOpen);
    EXPECT_EQ(channels_.Readout(1), QStringLiteral(" 2.000 pX"));
}

}  // namespace
}  // namespace rm9::acquisition
