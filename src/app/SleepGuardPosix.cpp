// Sleep held off through logind: Manager.Inhibit("sleep", ..., "block") on
// the system bus returns a file descriptor that holds the lock until it is
// closed (also when the program dies).

#include "app/SleepGuardPosix.h"

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

namespace rm9::app {
namespace {

class LogindInhibitor final : public SleepInhibitor {
public:
    explicit LogindInhibitor(std::function<QDBusConnection()> bus) : bus_(std::move(bus)) {}

    bool Inhibit() override
    {
        if (lock_.isValid())
            return true;
        if (!connection_)
            connection_ = std::make_unique<QDBusConnection>(bus_());
        if (!connection_->isConnected())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        call << QStringLiteral("sleep") << QStringLiteral("RM-9") << SleepInhibitReason() << QStringLiteral("block");
        const QDBusMessage reply = connection_->call(call, QDBus::Block, kLogindCallMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return false;
        lock_ = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
        return lock_.isValid();
    }

    // The last copy of the descriptor closes with it: logind lets go.
    void Release() override { lock_ = QDBusUnixFileDescriptor(); }

private:
    std::function<QDBusConnection()> bus_;
    std::unique_ptr<QDBusConnection> connection_;
    QDBusUnixFileDescriptor lock_;
};

}  // namespace

QString SleepInhibitReason()
{
    return QStringLiteral("Идёт запись измерений");
}

std::unique_ptr<SleepInhibitor> LogindSleepInhibitor(std::function<QDBusConnection()> bus)
{
    return std::make_unique<LogindInhibitor>(std::move(bus));
}

std::unique_ptr<SleepInhibitor> SystemSleepInhibitor()
{
    return LogindSleepInhibitor([] { return QDBusConnection::systemBus(); });
}

}  // namespace rm9::app
