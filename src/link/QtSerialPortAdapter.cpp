#include "link/QtSerialPortAdapter.h"

#include "link/PortPlatform.h"

#include <QSocketNotifier>
#include <QTimer>

namespace rm9::link {

QtSerialPortAdapter::QtSerialPortAdapter()
{
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { OnError(error); });
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { OnArrival(); });
    pace_.setSingleShot(true);
    pace_.setInterval(kPaceMs);
    QObject::connect(&pace_, &QTimer::timeout, &port_, [this] { ResumeArrivals(); });
}

void QtSerialPortAdapter::OnArrival()
{
    readSinceArrival_ = 0;
    if (arrived_)
        arrived_();
    if (port_.isOpen() && readSinceArrival_ < kPacedReadLimit)
        PauseArrivals();
}

void QtSerialPortAdapter::PauseArrivals()
{
    // Without a notifier to turn off (another QSerialPort), every arrival is told.
    if (readNotifier_ && port_.isOpen()) {
        readNotifier_->setEnabled(false);
        pace_.start();
    }
}

void QtSerialPortAdapter::ResumeArrivals()
{
    // What waited in the driver meanwhile is told at the next turn.
    if (readNotifier_ && port_.isOpen())
        readNotifier_->setEnabled(true);
}

bool QtSerialPortAdapter::SetArrivalHandler(std::function<void()> handler)
{
    arrived_ = std::move(handler);
    return true;
}

QtSerialPortAdapter::~QtSerialPortAdapter()
{
    Close();
}

bool QtSerialPortAdapter::Open(const QString& device, int baudRate)
{
    Close();
    lost_ = false;
    held_.clear();
    baudRate_ = baudRate;
    if (device.isEmpty())
        return false;
    port_.setPortName(device);
    port_.setBaudRate(baudRate);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::TwoStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(0);  // unbounded: the link reads it out and bounds its own queue
    // QSerialPort opens raw and takes the device exclusively (TIOCEXCL and a
    // lock file on Unix, no sharing on Windows).
    if (!port_.open(QIODevice::ReadWrite)) {
        port_.clearError();
        return false;
    }
    readNotifier_ = FindPortReadNotifier(port_);
    WatchForDeviceLoss(port_, [this] { OnError(QSerialPort::ResourceError); });
    // open() keeps what waited in the driver; the instrument's stale bytes go.
    port_.clear(QSerialPort::AllDirections);
    // A pseudo-terminal has no modem lines and refuses these with
    // UnsupportedOperationError; it is still a working port.
    port_.setRequestToSend(false);
    port_.setDataTerminalReady(true);
    port_.clearError();
    return true;
}

void QtSerialPortAdapter::Close()
{
    pace_.stop();
    if (port_.isOpen())
        port_.close();
    port_.clearError();
    held_.clear();
}

bool QtSerialPortAdapter::IsOpen() const
{
    return port_.isOpen();
}

void QtSerialPortAdapter::SetBaudRate(int baudRate)
{
    baudRate_ = baudRate;
    held_.clear();
    if (!port_.isOpen())
        return;
    port_.setBaudRate(baudRate);
    port_.clear(QSerialPort::AllDirections);
    port_.clearError();
}

QByteArray QtSerialPortAdapter::Read(qint64 maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (!held_.isEmpty()) {
        QByteArray out = held_.left(maxBytes);
        held_.remove(0, out.size());
        return out;
    }
    if (!port_.isOpen())
        return {};
    QByteArray bytes = port_.read(maxBytes);
    readSinceArrival_ += bytes.size();
    return bytes;
}

qint64 QtSerialPortAdapter::BytesWaiting() const
{
    return held_.size() + (port_.isOpen() ? port_.bytesAvailable() : 0);
}

void QtSerialPortAdapter::OnError(QSerialPort::SerialPortError error)
{
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return;
    if (lost_ || !port_.isOpen())
        return;
    // QSerialPort keeps its read notifier on a dead descriptor and raises this
    // error again on every turn of the event loop. The device is closed on the
    // next turn, outside QSerialPort's own notification handler.
    lost_ = true;
    QTimer::singleShot(0, &port_, [this] { ReleaseLostDevice(); });
}

void QtSerialPortAdapter::ReleaseLostDevice()
{
    if (!lost_ || !port_.isOpen())
        return;
    held_.append(port_.readAll());
    port_.close();
    port_.clearError();
    if (arrived_)
        arrived_();
}

}  // namespace rm9::link
