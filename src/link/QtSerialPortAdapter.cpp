#include "link/QtSerialPortAdapter.h"

#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <termios.h>
#endif

namespace rm9::link {

QtSerialPortAdapter::QtSerialPortAdapter()
{
    QObject::connect(&port_, &QSerialPort::errorOccurred, &port_,
                     [this](QSerialPort::SerialPortError error) { OnError(error); });
    QObject::connect(&port_, &QSerialPort::readyRead, &port_, [this] { OnArrival(); });
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    QObject::connect(&quiet_, &QTimer::timeout, &port_, [this] { SetBatched(false); });
}

int QtSerialPortAdapter::BatchBytes(int baudRate)
{
    constexpr int kBitsPerByte = 11;  // start, 8 data, 2 stop
    const qint64 bytes = qint64(baudRate) * kBatchMs / (1000 * kBitsPerByte);
    return static_cast<int>(std::clamp<qint64>(bytes, 1, 255));  // VMIN is a byte
}

void QtSerialPortAdapter::OnArrival()
{
    // Bytes are flowing: batches from now on, until a batch is slow to fill.
    if (!batched_)
        SetBatched(true);
    quiet_.start();
    if (arrived_)
        arrived_();
}

void QtSerialPortAdapter::SetBatched(bool batched)
{
    if (!batched)
        quiet_.stop();
    if (batched == batched_ || !port_.isOpen())
        return;
#ifdef Q_OS_LINUX
    // QSerialPort opens the line raw with VMIN 0 and writes its own copy of
    // the settings back at every change of them (Open and SetBaudRate reset
    // batched_). The reads stay non-blocking: VMIN only holds back poll().
    const int bytes = batched ? BatchBytes(baudRate_) : 0;
    termios settings{};
    if (bytes == 1 || ::tcgetattr(port_.handle(), &settings) != 0)
        return;
    settings.c_cc[VMIN] = static_cast<cc_t>(bytes);
    if (::tcsetattr(port_.handle(), TCSANOW, &settings) == 0)
        batched_ = batched;
#endif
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
    batched_ = false;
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
    quiet_.stop();
    batched_ = false;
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
    port_.setBaudRate(baudRate);  // writes VMIN 0 back
    batched_ = false;
    quiet_.stop();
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
    return port_.read(maxBytes);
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
