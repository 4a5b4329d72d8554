// Which recovered points carry clock time: those a channel took after the
// run's clearing (all channels cleared at once, RecordingRun::Clear), counted
// from that clearing's wall-clock time; not those loaded since, nor those a
// restore put back from another journal.
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "journal/JournaledChannelPanel.h"
#include "support/ManualClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace rm9::journal {
namespace {

// The members are built from the top down, and the constructor needs them in that order: the
// journal takes the folder and the clock, and the wrapping panel takes the plain panel and the
// journal. Destruction runs in reverse, so the folder goes last.
struct Recorder {
    Recorder()
    {
        clock.SetWallClockBase(QDateTime::fromMSecsSinceEpoch(1'800'000'000'000));
        QString error;
        journal = Journal::Create(dir.path(), clock, &error);
        EXPECT_TRUE(journal) << error.toStdString();
        journaled = std::make_unique<JournaledChannelPanel>(panel, *journal);
    }
    // The clock does not move inside the loop, so all the channels are cleared at the same instant
    // and this counts as one run's clearing.
    void ClearRun()
    {
        for (int k = 1; k <= channels::kChannelCount; ++k)
            journaled->SeriesOf(k).Clear();
    }
    void Live(int k, int n)
    {
        for (int i = 0; i < n; ++i) {
            // The step comes before the point, so the first point lies 16 ms after whatever
            // preceded it, and n points move the clock by 16 * n.
            clock.AdvanceMs(16);
            journaled->SeriesOf(k).Append(static_cast<double>(clock.MonotonicMs()) / 1000.0, 7.0);
        }
    }
    // These X values are fixed and owe nothing to the clock, so no wall-clock time can be derived
    // for them.
    void Load(int k) { journaled->SeriesOf(k).ReplaceSorted({{0.5, 1.0}, {1.5, 2.0}}); }
    RecoveredRun Read()
    {
        // The journal is still open here, so what was recorded has to reach the file before it is
        // read back.
        journal->Sync();
        const JournalRead read = ReadJournal(journal->Path());
        EXPECT_EQ(read.outcome, ReadOutcome::Ok);
        return read.run;
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Journal> journal;
    channels::MemoryChannelPanel panel;
    std::unique_ptr<JournaledChannelPanel> journaled;
};

TEST(JournalClock, PointsSinceTheRunsClearingCarryItsClockTime)
{
    // Must equal the base set in Recorder, since the expected origins are counted from it.
    constexpr qint64 kBase = 1'800'000'000'000;
    // In the third case three live points take 3 * 16 = 48 ms and the pause 9000 ms, hence 9048. A
    // channel without points, such as channel 2 in the first case, still counts as clocked after a
    // run's clearing.
    const struct {
        const char* name;
        std::function<void(Recorder&)> record;
        qint64 origin;  // expected timeOriginWallMs
        std::array<bool, 3> clocked;  // channels 1 .. 3
    } cases[] = {
        {"a run's clearing, then live points",
         [](Recorder& r) { r.clock.AdvanceMs(5000); r.ClearRun(); r.Live(1, 3); r.Live(3, 2); },
         kBase + 5000, {true, true, true}},
        {"a channel loaded after the clearing",
         [](Recorder& r) { r.clock.AdvanceMs(5000); r.ClearRun(); r.Live(1, 3); r.Load(2); r.Live(1, 2); },
         kBase + 5000, {true, false, true}},
        {"a later clearing is the origin",
         [](Recorder& r) { r.ClearRun(); r.Live(1, 3); r.clock.AdvanceMs(9000); r.ClearRun(); r.Live(1, 1); },
         kBase + 9048, {true, true, true}},
        {"no run's clearing: channels cleared one by one",
         [](Recorder& r) { for (int k = 1; k <= 7; ++k) r.journaled->SeriesOf(k).Clear(); r.Live(1, 1);
                           // By now each channel has been cleared, but a live point on channel 1
                           // came before the eighth clearing, so they do not form one run's
                           // clearing.
                           r.journaled->SeriesOf(8).Clear(); r.Live(1, 1); },
         0, {false, false, false}},
        {"a restore's clearings",
         [](Recorder& r) { r.journal->BeginRestore(QStringLiteral("old.rm9j")); r.ClearRun(); r.Live(1, 2);
                           r.journal->FinishRestore(QStringLiteral("old.rm9j"), false); },
         0, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case starts the clock at the base again, with an empty folder
        // and journal.
        Recorder r;
        c.record(r);
        const RecoveredRun run = r.Read();
        EXPECT_EQ(run.timeOriginWallMs, c.origin);
        for (size_t k = 0; k < c.clocked.size(); ++k)
            EXPECT_EQ(run.channels[k].clocked, c.clocked[k]) << "channel " << k + 1;
    }
}

}  // namespace
}  // namespace rm9::journal
