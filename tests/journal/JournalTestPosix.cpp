// The journal on POSIX systems: a process that ends without its destructors
// (fork, _exit), and the folder of the journals.
#include "channels/ChannelPanel.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournaledChannelPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace rm9::journal {
namespace {

// A program killed outright leaves its lock file behind; the lock of a
// process that no longer exists is taken over.
TEST(JournalLeftovers, KilledProgramsJournalIsALeftover)
{
    QTemporaryDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SystemClock clock;
        QString error;
        std::unique_ptr<Journal> journal = Journal::Create(dir.path(), clock, &error);
        if (!journal)
            _exit(2);
        channels::MemoryChannelPanel panel;
        JournaledChannelPanel journaled(panel, *journal);
        journaled.SeriesOf(4).Append(0.5, 42.0);
        journal->Sync();
        _exit(0);  // no destructors, no unlock: as a SIGKILL leaves it
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList locks = QDir(dir.path()).entryList({QStringLiteral("*.lock")});
    ASSERT_EQ(locks.size(), 1) << "the lock outlives the process";

    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(leftovers.size(), 1u);
    const JournalRead read = ReadJournal(leftovers[0].path);
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    ASSERT_EQ(read.run.channels[3].points.size(), 1u);
    EXPECT_EQ(read.run.channels[3].points[0].y, 42.0);
}

// The journals stay where they always were: the XDG data folder of the
// program (AppDataLocation, which is AppLocalDataLocation here).
TEST(JournalFolder, IsInTheXdgDataFolderOfTheProgram)
{
    const QByteArray former = qgetenv("XDG_DATA_HOME");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString folder = DefaultJournalFolder();
    const QString program = QDir(home.path()).filePath(QCoreApplication::applicationName());
    EXPECT_EQ(folder, program + QStringLiteral("/journal"));
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/journal"));
    if (former.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", former);
}

}  // namespace
}  // namespace rm9::journal
