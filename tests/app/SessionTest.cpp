// The session without a window: the road of a measurement from the port's
// bytes to the channels and the journal, what it tells its view, and the
// recording's changes told as such (also when the countdown ends a run).

#include "app/Session.h"

#include "channels/ChannelPanel.h"
#include "common/DisplayPace.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "link/FrameEncoder.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace rm9::app {
namespace {

using testing_support::FakePrompts;

// Counts every call the session makes into its view, by name.
class CountingView final : public SessionView {
public:
    void SetPanelText(int panel, const QString& text) override { Note("SetPanelText", text, panel); }
    void ShowReading(const QString& text) override { Note("ShowReading", text); }
    void SetStartStopCaption(const QString& text) override { Note("SetStartStopCaption", text); }
    void SetWindowCaption(const QString& text) override { Note("SetWindowCaption", text); }
    void SetAutoSaveText(const QString& text) override { Note("SetAutoSaveText", text); }
    void DeliveryDecoded() override { Note("DeliveryDecoded", QString()); }

    int Total() const
    {
        int n = 0;
        for (const auto& [name, count] : calls)
            n += count;
        return n;
    }
    // How often each call was made, by name. Reading a missing name with [] adds it with a count
    // of zero, which leaves Total() unchanged.
    std::map<std::string, int> calls;
    // The latest text of each call. Tests clear calls between steps but not this, so a text from
    // an earlier step can remain.
    std::map<std::string, QString> last;
    QString panels[4];

private:
    // The one place where calls are recorded. The default of -1 marks a call without a panel; a
    // panel number must be 0 to 3 to fit the array.
    void Note(const char* name, const QString& text, int panel = -1)
    {
        ++calls[name];
        last[name] = text;
        if (panel >= 0)
            panels[panel] = text;
    }
};

const QByteArray kPhFrame = link::EncodeMeasurementFrame(0, 7.0f, 0x20, "pH");

class SessionTest : public testing::Test {
protected:
    // Builds the session in the order it depends on: the journal first, because the session
    // receives a plain pointer to it, null when a test wants none. Channel 1 is marked last, so
    // that measurements for it are recorded once a run starts.
    explicit SessionTest(bool withJournal = false)
    {
        if (withJournal) {
            QString error;
            journal_ = journal::Journal::Create(dir_.filePath(QStringLiteral("journal")), clock_, &error);
            EXPECT_TRUE(journal_) << error.toStdString();
        }
        session_ = std::make_unique<Session>(
            SessionServices{prompts_, clock_, port_, table_, store_, journal_.get()}, rows_, view_);
        session_->Start(dir_.path());
        rows_.SetMarked(1, true);
    }

    // The session refers to the objects above it without owning them, so it is declared last and
    // destroyed first.
    FakePrompts prompts_;
    ManualClock clock_;
    testing_support::NullPort port_;
    table::MeasurementTable table_{prompts_};
    sensorarray::IonStore store_;
    QTemporaryDir dir_;
    std::unique_ptr<journal::Journal> journal_;
    channels::MemoryChannelPanel rows_;
    CountingView view_;
    std::unique_ptr<Session> session_;
};

class JournaledSessionTest : public SessionTest {
protected:
    JournaledSessionTest() : SessionTest(true) {}
    // Syncs before reading, so that the file holds what the journal was given up to now, then
    // recovers the run from it as a reader would. Tests can call it in the middle of a run.
    journal::RecoveredRun Written()
    {
        journal_->Sync();
        return journal::ReadJournal(journal_->Path()).run;
    }
};

TEST_F(SessionTest, MeasurementsFlowToTheChannelsAndTheViewGetsItsTextsAndOneFramePerDelivery)
{
    session_->Run().StartStop();
    // Drops the calls made by starting the run, so that the counts below belong to the delivery
    // alone.
    view_.calls.clear();
    clock_.AdvanceMs(1500);
    session_->ReceiveBytes(kPhFrame);
    const channels::Series& series = session_->Channels().SeriesOf(1);
    ASSERT_EQ(series.Count(), 1);
    EXPECT_EQ(series.X(0), 1.5);
    // The window's readout and the channel's row must show the same text.
    EXPECT_EQ(view_.last["ShowReading"], rows_.Readout(1));
    EXPECT_EQ(view_.panels[1], QStringLiteral("1"));
    EXPECT_EQ(view_.calls["DeliveryDecoded"], 1);
    // The calls into the window for one measurement of a recording run.
    std::printf("[ figure ] calls into the view per recorded measurement: %d (", view_.Total());
    for (const auto& [name, count] : view_.calls)
        std::printf(" %s %d", name.c_str(), count);
    std::printf(" ), plus the channel row's texts\n");

    // Three measurements in one delivery: three readings, one frame.
    view_.calls.clear();
    // Readings are counted per measurement, but DeliveryDecoded once per delivery, so the view can
    // redraw once however many frames came together. With the point from before, the series holds
    // 1 + 3 = 4.
    session_->ReceiveBytes(kPhFrame + kPhFrame + kPhFrame);
    EXPECT_EQ(series.Count(), 4);
    EXPECT_EQ(view_.calls["ShowReading"], 3);
    EXPECT_EQ(view_.calls["DeliveryDecoded"], 1);
    // Measurements that do not change the recording must not set the button's caption again.
    EXPECT_EQ(view_.calls["SetStartStopCaption"], 0);
}

TEST_F(SessionTest, RecordingChangesAreToldOnceEachAlsoWhenTheCountdownEndsTheRun)
{
    QSignalSpy changes(session_.get(), &Session::RecordingChanged);
    session_->Run().StartStop();
    ASSERT_EQ(changes.count(), 1);
    // The signal carries the new state. takeFirst() also removes it from the spy, so the next
    // count of 1 means one new signal.
    EXPECT_TRUE(changes.takeFirst().at(0).toBool());
    EXPECT_EQ(view_.last["SetStartStopCaption"], QStringLiteral("Стоп"));
    session_->Run().StartStop();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes.takeFirst().at(0).toBool());
    EXPECT_EQ(view_.last["SetStartStopCaption"], QStringLiteral("Старт"));

    session_->Run().SetRunLength(1);
    session_->Run().Clear();
    session_->Run().StartStop();
    // Forgets the signal of the start, leaving just the one from the countdown to be counted.
    changes.clear();
    // Two seconds against a run length of one, so the next measurement finds the time used up; the
    // stop comes with that delivery, with no click.
    clock_.AdvanceMs(2000);
    session_->ReceiveBytes(kPhFrame);  // past the run's length: the run stops
    EXPECT_FALSE(session_->State().recording);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes.takeFirst().at(0).toBool());
    EXPECT_EQ(view_.last["SetStartStopCaption"], QStringLiteral("Старт"));
}

TEST_F(SessionTest, AConnectionThatFailsIsToldAndLeavesTheGraphsAlone)
{
    session_->Channels().SeriesOf(1).Append(0.5, 1.0);
    EXPECT_FALSE(session_->Connect(QStringLiteral("/dev/none")));
    // An empty device name must be refused in the same way as a device that does not exist.
    EXPECT_FALSE(session_->Connect(QString()));
    EXPECT_EQ(prompts_.boxes, QStringList({QStringLiteral("Error: Error Connect1 COM:"),
                                         QStringLiteral("Error: Error Connect1 COM:")}));
    // A successful connection clears the graphs, so the point that is still here shows that
    // clearing waits for success.
    EXPECT_EQ(session_->Channels().SeriesOf(1).Count(), 1);
}

TEST_F(JournaledSessionTest, EveryChangeOfTheChannelsAndOfTheRecordingReachesTheJournal)
{
    // Appends by the dispatch and a caller's own edit go the same way.
    EXPECT_NE(&session_->Channels(), static_cast<channels::ChannelPanel*>(&rows_));
    session_->Run().SetRunLength(1);
    session_->Run().StartStop();
    EXPECT_TRUE(Written().recording);
    clock_.AdvanceMs(500);
    session_->ReceiveBytes(kPhFrame);
    // An edit by the caller, not by a measurement, at a time of its own; it must follow the
    // dispatched point at 0.5 in the journal.
    session_->Channels().SeriesOf(1).Append(0.75, 2.0);
    journal::RecoveredRun run = Written();
    // The recovered channels count from 0, the series from 1, so channels[0] is series 1.
    ASSERT_EQ(run.channels[0].points.size(), 2u);
    EXPECT_EQ(run.channels[0].points[0].x, 0.5);
    EXPECT_EQ(run.channels[0].points[1].y, 2.0);

    // The countdown's own stop is a change of the recording like a click.
    clock_.AdvanceMs(1000);
    // The clock now stands 1.5 seconds into a run of one second, so this measurement ends it, and
    // the journal must show that as well as the session's state.
    session_->ReceiveBytes(kPhFrame);
    EXPECT_FALSE(session_->State().recording);
    EXPECT_FALSE(Written().recording);
}

}  // namespace
}  // namespace rm9::app
