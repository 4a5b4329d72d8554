#pragma once

#include "link/Port.h"

#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

namespace rm9::link {

// The link's port over QSerialPort. QSerialPort fills its unbounded read
// buffer from the event loop and allocates about 4 KB for every read
// notification, however few bytes it brings; the link reads it out every
// poll, so it never holds more than one poll's bytes.
//
// Reading is paced while bytes come slowly. After the port has told of bytes
// and they were read, it tells of nothing for kPaceMs (its read notifier is
// off): the bytes of that time wait in the driver and are read together when
// it turns on again. At 9600 baud the instrument's frames, one every 16 ms,
// then wake the program about every 40 ms, and the driver does not wake it
// (often from another processor) at every frame only to find too little;
// what the program shows changes at display pace all the same. A lone frame
// after a pause is read at once. A read that brings kPacedReadLimit bytes or
// more is from a source faster than any serial line the instrument uses:
// reading is not paced then, so no backlog builds in the driver.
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
    // Whether arrivals are off for the pace after a read (kPaceMs).
    bool ArrivalsPaused() const { return pace_.isActive(); }

    static constexpr int kPaceMs = 40;
    static constexpr qint64 kPacedReadLimit = 2048;

private:
    void OnError(QSerialPort::SerialPortError error);
    void ReleaseLostDevice();
    void OnArrival();
    void PauseArrivals();
    void ResumeArrivals();

    QSerialPort port_;
    int baudRate_ = 9600;
    bool lost_ = false;
    QByteArray held_;  // read off a lost device before it was closed
    std::function<void()> arrived_;
    qint64 readSinceArrival_ = 0;
    QTimer pace_;  // turns arrivals back on
    // QSerialPort's notifier of arriving bytes (FindPortReadNotifier), or
    // null; turned off and on only between its own turns; gone with the
    // port's close.
    QPointer<QSocketNotifier> readNotifier_;
};

}  // namespace rm9::link
