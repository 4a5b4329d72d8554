// QSerialPort on Windows reads with overlapped I/O (no notifier to pace) and
// does not always tell of a device that went away.
#include "link/PortPlatform.h"

#include <QSerialPort>
#include <QTimer>

#include <windows.h>

namespace rm9::link {
namespace {

// False once the handle no longer reaches a device. The line errors and
// status it returns are not wanted: QSerialPort keeps none of its own.
bool DeviceAnswers(QSerialPort& port)
{
    DWORD errors = 0;
    COMSTAT status{};
    return ::ClearCommError(port.handle(), &errors, &status) != 0;
}

}  // namespace

QSocketNotifier* FindPortReadNotifier(QSerialPort&)
{
    return nullptr;
}

void WatchForDeviceLoss(QSerialPort& port, std::function<void()> lost)
{
    // One watch a port opening; it goes when the port closes.
    auto* watch = new QTimer(&port);
    watch->setInterval(kDeviceLossCheckMs);
    QObject::connect(&port, &QIODevice::aboutToClose, watch, &QTimer::stop);
    QObject::connect(&port, &QIODevice::aboutToClose, watch, &QObject::deleteLater);
    QObject::connect(watch, &QTimer::timeout, &port, [&port, watch, lost = std::move(lost)] {
        if (!port.isOpen() || DeviceAnswers(port))
            return;
        watch->stop();
        watch->deleteLater();
        lost();
    });
    watch->start();
}

}  // namespace rm9::link
