// QSerialPort on POSIX systems watches its descriptor with a QSocketNotifier.
#include "link/PortReadNotifier.h"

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

}  // namespace rm9::link
