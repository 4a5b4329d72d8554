// logind's sleep inhibitor, against a login manager stand-in on a private
// bus (dbus-daemon of this test), and without a bus or a login manager.

#include "app/SleepGuardPosix.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>

namespace rm9::app {
namespace {

// Answers Manager.Inhibit as logind does: the write end of a pipe, whose
// read end it keeps to see when the caller lets go.
class FakeLogin1 : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogin1() override
    {
        for (int fd : readEnds_)
            ::close(fd);
    }
    QStringList Calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The caller still holds the lock of call `i`: no end of file on its pipe.
    bool Held(int i) const
    {
        std::lock_guard lock(mutex_);
        pollfd p{readEnds_.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        QDBusUnixFileDescriptor lock(fds[1]);  // a copy of the write end
        ::close(fds[1]);
        std::lock_guard guard(mutex_);
        calls_ << QStringList{what, who, why, mode}.join(QLatin1Char('|'));
        readEnds_.push_back(fds[0]);
        return lock;
    }

private:
    mutable std::mutex mutex_;
    QStringList calls_;
    std::vector<int> readEnds_;
};

// A bus of this test alone; skipped where dbus-daemon is not installed.
class PrivateBus {
public:
    bool Start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid())
            return false;
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral(
                         "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                         "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        daemon_.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000))
            return false;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    QDBusConnection Connect(const QString& name) const { return QDBusConnection::connectToBus(address_, name); }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

TEST(SleepGuardPosixTest, WithoutABusNothingIsHeldAndNothingIsTold)
{
    const std::unique_ptr<SleepInhibitor> inhibitor = LogindSleepInhibitor([] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/rm9-bus"),
                                             QStringLiteral("rm9-none"));
    });
    SleepGuard guard(inhibitor.get());
    guard.Want(true);
    EXPECT_FALSE(guard.Holding());
    guard.Want(false);
    QDBusConnection::disconnectFromBus(QStringLiteral("rm9-none"));
}

class SleepGuardBusTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!bus_.Start())
            GTEST_SKIP() << "no dbus-daemon for a private bus";
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("rm9-program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("rm9-login1"));
    }
    std::unique_ptr<SleepInhibitor> Inhibitor()
    {
        return LogindSleepInhibitor([this] { return bus_.Connect(QStringLiteral("rm9-program")); });
    }
    PrivateBus bus_;
};

TEST_F(SleepGuardBusTest, ABusWithoutALoginManagerHoldsNothing)
{
    const std::unique_ptr<SleepInhibitor> inhibitor = Inhibitor();
    SleepGuard guard(inhibitor.get());
    guard.Want(true);
    EXPECT_FALSE(guard.Holding());
}

TEST_F(SleepGuardBusTest, TheSleepLockIsTakenOnceWhileWantedAndLetGoAfter)
{
    // The stand-in answers from a thread of its own: the program's call waits
    // for the answer without turning the event loop.
    QThread serviceThread;
    auto* login1 = new FakeLogin1;
    login1->moveToThread(&serviceThread);
    QObject::connect(&serviceThread, &QThread::finished, login1, &QObject::deleteLater);
    serviceThread.start();
    const auto stop = qScopeGuard([&] {
        serviceThread.quit();
        serviceThread.wait();
    });
    QDBusConnection service = bus_.Connect(QStringLiteral("rm9-login1"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), login1,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));

    const std::unique_ptr<SleepInhibitor> inhibitor = Inhibitor();
    SleepGuard guard(inhibitor.get());
    guard.Want(true);
    ASSERT_TRUE(guard.Holding());
    guard.Want(true);
    EXPECT_EQ(login1->Calls(),
              QStringList{QStringLiteral("sleep|RM-9|") + SleepInhibitReason() + QStringLiteral("|block")});
    EXPECT_TRUE(login1->Held(0));

    // Letting go closes the last copy of the descriptor (the bus's own copies
    // go once the answer has been passed on).
    guard.Want(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !login1->Held(0); }, 10000));

    guard.Want(true);
    ASSERT_EQ(login1->Calls().size(), 2);
    EXPECT_TRUE(login1->Held(1));
}

}  // namespace
}  // namespace rm9::app

#include "SleepGuardTestPosix.moc"
