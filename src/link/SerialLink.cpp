#include "link/SerialLink.h"

#include <utility>

namespace rm9::link {

SerialLink::SerialLink(Port& port, std::function<void(QByteArrayView)> deliver, QObject* parent)
    : QObject(parent), port_(port), deliver_(std::move(deliver))
{
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &SerialLink::Poll);
}

SerialLink::~SerialLink()
{
    Close();
}

bool SerialLink::Open(const QString& device, int baudRate)
{
    Close();
    baudRate_ = baudRate;
    if (device.isEmpty() || !port_.Open(device, baudRate))
        return false;
    device_ = device;
    open_ = true;
    waitingForDevice_ = false;
    timer_.start();
    return true;
}

void SerialLink::Close()
{
    timer_.stop();
    open_ = false;
    waitingForDevice_ = false;
    if (port_.IsOpen())
        port_.Close();
}

void SerialLink::SetBaudRate(int baudRate)
{
    baudRate_ = baudRate;
    if (open_ && !waitingForDevice_)
        port_.SetBaudRate(baudRate);
}

void SerialLink::Poll()
{
    if (!open_ || delivering_)
        return;
    if (waitingForDevice_) {
        if (++pollsSinceRetry_ < kPollsPerRetry)
            return;
        pollsSinceRetry_ = 0;
        if (port_.Open(device_, baudRate_))
            waitingForDevice_ = false;
        return;
    }
    const QByteArray bytes = port_.Read(kMaxRead);
    if (!bytes.isEmpty()) {
        Deliver(bytes);
        return;
    }
    if (port_.DeviceLost()) {
        // Everything that arrived before the loss has been delivered.
        port_.Close();
        waitingForDevice_ = true;
        pollsSinceRetry_ = 0;
    }
}

void SerialLink::Deliver(const QByteArray& bytes)
{
    delivering_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{delivering_};
    deliver_(QByteArrayView(bytes));
}

}  // namespace rm9::link
