// QSerialPort on POSIX systems watches its descriptor with a QSocketNotifier
// and reports a lost device itself.
#include "link/PortPlatform.h"

#include <QSerialPort>
#include <QSocketNotifier>

namespace rm9::link {

QSocketNotifier* FindPortReadNotifier(QSerialPort& port)
{
    const auto notifiers = port.findChildren<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    for (QSocketNotifier* notifier : notifiers) {
        if (notifier->type() == QSocketNotifier::Read && notifier->socket() == port.handle())
            return notifier;
    }
    return nullptr;
}

void WatchForDeviceLoss(QSerialPort&, std::function<void()>) {}

}  // namespace rm9::link
