// SIGTERM, SIGINT and SIGHUP sent to running programs (POSIX): the program
// itself without points, and the helper that sets up the real windows,
// journal and watch with points in the channels. Each must end with 0, save
// ion_c.dsk and keep exactly the journals that hold points.
#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalFormat.h"
#include "journal/JournalReader.h"
#include "sensorarray/IonStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <cstdio>
#include <signal.h>

namespace rm9::app {
namespace {

struct SignalCase {
    int signal;
    const char* name;
    bool withPoints;  // the helper with 6 points; otherwise rm9 itself, empty
};

void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.name << (c.withPoints ? " to the helper with points" : " to rm9");
}

class SystemEndSignalTest : public testing::TestWithParam<SignalCase> {
protected:
    SystemEndSignalTest()
    {
        const QDir root(dir_.path());
        for (const char* sub : {"start", "home", "data", "config", "cache", "runtime"})
            root.mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(root.filePath(QStringLiteral("start")));
    }
    ~SystemEndSignalTest() override
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString JournalFolder() const { return dir_.filePath(QStringLiteral("data/RM-9/rm9/journal")); }
    QStringList Journals() const
    {
        return QDir(JournalFolder()).entryList({QStringLiteral("*") + QLatin1String(journal::kJournalSuffix)}, QDir::Files);
    }
    // Until the program's watch is set: the helper says so; rm9 sets it before
    // it creates its journal.
    bool WaitUntilReady(bool helper)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            if (helper ? process_.readAllStandardOutput().contains("ready") : !Journals().isEmpty())
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(50);
        }
        return false;
    }
    // Until the program turns an event loop (its main one, or a question's):
    // its own journal, not `leftover`, holds more than its header once the
    // journal's write timer has run.
    bool WaitUntilEventLoopRuns(const QString& leftover = {})
    {
        const QDir folder(JournalFolder());
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            for (const QString& name : Journals()) {
                if (name != QFileInfo(leftover).fileName() && QFileInfo(folder.filePath(name)).size() > journal::kHeaderSize)
                    return true;
            }
            if (process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForFinished(20);
        }
        return false;
    }

    QTemporaryDir dir_;
    QProcess process_;
};

TEST_P(SystemEndSignalTest, EndsWithZeroSavesTheStoreAndKeepsOnlyAJournalWithPoints)
{
    const SignalCase c = GetParam();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    if (c.withPoints)
        process_.start(QStringLiteral(RM9_SYSTEM_END_HELPER), {QStringLiteral("6")});
    else
        process_.start(QStringLiteral(RM9_PROGRAM), {});
    ASSERT_TRUE(process_.waitForStarted()) << process_.errorString().toStdString();
    ASSERT_TRUE(WaitUntilReady(c.withPoints)) << process_.readAllStandardError().toStdString();
    if (!c.withPoints)  // the windows and the event loop: not needed, but the usual case
        ASSERT_TRUE(WaitUntilEventLoopRuns()) << process_.readAllStandardError().toStdString();

    QElapsedTimer toExit;
    toExit.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), c.signal), 0);
    // A bound for a hang, not a speed goal: the time is printed.
    ASSERT_TRUE(process_.waitForFinished(20000)) << c.name;
    std::printf("[ figure ] %s, %s: exit %d after %lld ms\n", c.name, c.withPoints ? "helper with points" : "rm9",
                process_.exitCode(), static_cast<long long>(toExit.elapsed()));
    const QByteArray out = process_.readAllStandardOutput();
    const QByteArray err = process_.readAllStandardError();
    ASSERT_EQ(process_.exitStatus(), QProcess::NormalExit) << c.name << err.toStdString();
    EXPECT_EQ(process_.exitCode(), 0) << err.toStdString();

    // ion_c.dsk as the store held it: the typed potential, or a fresh store's state.
    sensorarray::IonStore expected;
    expected.LoadIonState(dir_.filePath(QStringLiteral("no-such-file")));
    if (c.withPoints) {
        EXPECT_TRUE(out.contains("boxes=0")) << out.toStdString();
        ASSERT_TRUE(expected.CommitCell(0, 1, QStringLiteral("123.5")));
    }
    QFile state(dir_.filePath(QStringLiteral("start/ion_c.dsk")));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly)) << "ion_c.dsk not saved";
    EXPECT_EQ(state.readAll(), expected.StateBytes());

    const QStringList journals = Journals();
    if (!c.withPoints) {
        EXPECT_TRUE(journals.isEmpty()) << journals.join(QLatin1Char(' ')).toStdString();
        return;
    }
    ASSERT_EQ(journals.size(), 1);
    const journal::JournalRead read = journal::ReadJournal(QDir(JournalFolder()).filePath(journals[0]));
    EXPECT_EQ(read.outcome, journal::ReadOutcome::Ok);
    EXPECT_EQ(read.run.PointCount(), 6);
    // Its lock is gone: the next start takes it for a leftover and offers it.
    EXPECT_EQ(journal::TakeLeftoverJournals(JournalFolder()).size(), 1u);
}

// Started with SIGHUP ignored (nohup): the hang-up is left ignored, and
// SIGTERM still ends the program in order.
TEST_F(SystemEndSignalTest, ASignalIgnoredAtStartStaysIgnored)
{
    process_.setChildProcessModifier([] { ::signal(SIGHUP, SIG_IGN); });
    process_.start(QStringLiteral(RM9_SYSTEM_END_HELPER), {QStringLiteral("2")});
    ASSERT_TRUE(process_.waitForStarted());
    ASSERT_TRUE(WaitUntilReady(true)) << process_.readAllStandardError().toStdString();
    const auto pid = static_cast<pid_t>(process_.processId());
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    EXPECT_FALSE(process_.waitForFinished(500));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("start/ion_c.dsk"))));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(process_.waitForFinished(20000));
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(dir_.filePath(QStringLiteral("start/ion_c.dsk"))));
}

// A lost X display: Qt's xcb plugin ends the program with exit(1); the exit
// handler saves the store and keeps the journal on the way out.
TEST_F(SystemEndSignalTest, ALostXDisplaySavesTheStoreAndKeepsTheJournal)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb to lose";
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted());
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    ASSERT_TRUE(display.contains('\n')) << server.readAllStandardError().toStdString();
    QProcessEnvironment env = process_.processEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    process_.setProcessEnvironment(env);
    process_.start(QStringLiteral(RM9_SYSTEM_END_HELPER), {QStringLiteral("6")});
    ASSERT_TRUE(process_.waitForStarted());
    ASSERT_TRUE(WaitUntilReady(true)) << process_.readAllStandardError().toStdString();

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(10000));
    ASSERT_TRUE(process_.waitForFinished(20000));
    const QByteArray err = process_.readAllStandardError();
    std::printf("[ figure ] lost X display: exit %d\n", process_.exitCode());
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << err.toStdString();

    sensorarray::IonStore expected;
    expected.LoadIonState(dir_.filePath(QStringLiteral("no-such-file")));
    ASSERT_TRUE(expected.CommitCell(0, 1, QStringLiteral("123.5")));
    QFile state(dir_.filePath(QStringLiteral("start/ion_c.dsk")));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly)) << "ion_c.dsk not saved" << err.toStdString();
    EXPECT_EQ(state.readAll(), expected.StateBytes());
    const QStringList journals = Journals();
    ASSERT_EQ(journals.size(), 1);
    EXPECT_EQ(journal::ReadJournal(QDir(JournalFolder()).filePath(journals[0])).run.PointCount(), 6);
}

// The signal comes while the start-up question about a leftover journal is
// open: no answer. The program ends with 0 and no box, and the journal stays
// a leftover (not set aside) for the next start to offer again.
TEST_F(SystemEndSignalTest, ASignalDuringTheRecoveryQuestionLeavesTheJournalForTheNextStart)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        QString leftover;
        {
            SystemClock clock;
            QString error;
            std::unique_ptr<journal::Journal> crashed = journal::Journal::Create(JournalFolder(), clock, &error);
            ASSERT_TRUE(crashed) << error.toStdString();
            for (int i = 0; i < 50; ++i)
                crashed->Point(2, i * 0.016, i);
            crashed->Sync();
            leftover = crashed->Path();
        }  // its lock goes, as a dead program's does
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(QStringLiteral(RM9_PROGRAM), {});
        ASSERT_TRUE(process_.waitForStarted()) << process_.errorString().toStdString();
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(journal::LockPathOf(leftover)) && waited.elapsed() < 30000)
            process_.waitForFinished(20);
        ASSERT_TRUE(QFile::exists(journal::LockPathOf(leftover))) << "the leftover was never taken";
        // Read, and the question shown: its event loop is the first that runs.
        ASSERT_TRUE(WaitUntilEventLoopRuns(leftover)) << "no question shown";
        ASSERT_EQ(process_.state(), QProcess::Running);

        QElapsedTimer toExit;
        toExit.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(process_.processId()), signal), 0);
        ASSERT_TRUE(process_.waitForFinished(20000)) << signal;  // a bound for a hang
        std::printf("[ figure ] signal %d during the recovery question: exit %d after %lld ms\n", signal,
                    process_.exitCode(), static_cast<long long>(toExit.elapsed()));
        const QByteArray err = process_.readAllStandardError();
        ASSERT_EQ(process_.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process_.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(Journals(), QStringList{QFileInfo(leftover).fileName()}) << "only the leftover, as it was";
        EXPECT_TRUE(QDir(JournalFolder()).entryList({QStringLiteral("*aside")}).isEmpty());
        std::vector<journal::LeftoverJournal> next = journal::TakeLeftoverJournals(JournalFolder());
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(journal::ReadJournal(next[0].path).run.PointCount(), 50);
        journal::Remove(next[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, SystemEndSignalTest,
                         testing::Values(SignalCase{SIGTERM, "SIGTERM", true}, SignalCase{SIGINT, "SIGINT", true},
                                         SignalCase{SIGHUP, "SIGHUP", true}, SignalCase{SIGTERM, "SIGTERM", false},
                                         SignalCase{SIGINT, "SIGINT", false}, SignalCase{SIGHUP, "SIGHUP", false}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name) + (info.param.withPoints ? "_Helper" : "_Program");
                         });

}  // namespace
}  // namespace rm9::app
