// The orderly end on a system's request, in process: what is saved, whether
// the journal is kept, and that a normal end still removes it.
#include "app/SystemEndFixture.h"

namespace rm9::app {
namespace {

using SystemEndTest = SystemEndFixture;

TEST_F(SystemEndTest, PointsInTheChannelsKeepTheDurableJournalAndTheStoreIsSavedWithoutABox)
{
    ASSERT_TRUE(journal_);
    ASSERT_TRUE(windows_->IonStore().CommitCell(2, 3, QStringLiteral("-41.25")));
    AddPoints(4);
    RunTheEnd([this] { end_.EndNow(); });
    EXPECT_TRUE(end_.Ended());
    EXPECT_TRUE(end_.JournalKept());
    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(StateOnDisk(), windows_->IonStore().StateBytes());
    // Made durable before the program's end: readable while still open.
    const journal::JournalRead read = journal::ReadJournal(journal_->Path());
    EXPECT_EQ(read.outcome, journal::ReadOutcome::Ok);
    EXPECT_EQ(read.run.PointCount(), 4);
    end_.AfterEventLoop();
    EXPECT_TRUE(QFile::exists(journal_->Path()));
}

TEST_F(SystemEndTest, EmptyChannelsRemoveTheJournalAsANormalEndDoes)
{
    ASSERT_TRUE(journal_);
    const QString path = journal_->Path();
    RunTheEnd([this] { end_.EndNow(); });
    EXPECT_FALSE(end_.JournalKept());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(StateOnDisk(), windows_->IonStore().StateBytes());
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

TEST_F(SystemEndTest, ANormalEndRemovesTheJournalEvenWithPoints)
{
    ASSERT_TRUE(journal_);
    AddPoints(2);
    const QString path = journal_->Path();
    end_.AfterEventLoop();
    EXPECT_FALSE(end_.Ended());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SystemEndTest, TheEndRunsOnce)
{
    ASSERT_TRUE(journal_);
    AddPoints(1);
    RunTheEnd([this] {
        end_.EndNow();
        windows_->MainWindow().Channels().SeriesOf(3).Clear();
        end_.EndNow();  // a second request changes nothing
    });
    EXPECT_TRUE(end_.JournalKept());
    EXPECT_TRUE(QFile::exists(journal_->Path()));
}

}  // namespace
}  // namespace rm9::app
