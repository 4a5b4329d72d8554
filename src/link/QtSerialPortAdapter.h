#pragma once

#include "link/Port.h"

#include <QSerialPort>

namespace rm9::link {

// The link's port over QSerialPort. QSerialPort fills its unbounded read
// buffer from the event loop and allocates about 4 KB for every read
// notification, however few bytes it brings; the link reads it out every
// poll, so it never holds more than one poll's bytes.
class QtSerialPortAdapter final : public Port {
public:
    QtSerialPortAdapter();
    ~QtSerialPortAdapter() override;

    bool Open(const QString& device, int baudRate) override;
    void Close() override;
    bool IsOpen() const override;
    void SetBaudRate(int baudRate) override;
    QByteArray Read(qint64 maxBytes) override;
    bool DeviceLost() const override { return lost_; }
    bool SetArrivalHandler(std::function<void()> handler) override;

    // Bytes received and not yet read.
    qint64 BytesWaiting() const;

private:
    void OnError(QSerialPort::SerialPortError error);
    void ReleaseLostDevice();

    QSerialPort port_;
    int baudRate_ = 9600;
    bool lost_ = false;
    QByteArray held_;  // read off a lost device before it was closed
    std::function<void()> arrived_;
};

}  // namespace rm9::link
