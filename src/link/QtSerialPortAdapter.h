#pragma once

#include "link/Port.h"

#include <QSerialPort>
#include <QTimer>

namespace rm9::link {

// The link's port over QSerialPort. QSerialPort fills its unbounded read
// buffer from the event loop and allocates about 4 KB for every read
// notification, however few bytes it brings; the link reads it out every
// poll, so it never holds more than one poll's bytes.
//
// While bytes keep coming, the port tells of them in batches of about
// kBatchMs of the line's bytes rather than at every few bytes the driver
// passes on (on Linux: the terminal's VMIN, which poll() honours): at 9600
// baud the instrument's frames, one every 16 ms, then wake the program about
// every 48 ms instead of every 16. When no batch has filled for kQuietMs, the
// port tells of every byte again, so the last bytes of a stream, and a lone
// frame after a pause, are read at once.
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

    static constexpr int kBatchMs = 40;
    static constexpr int kQuietMs = 2 * kBatchMs;
    // Bytes in a batch at `baudRate` (8 data bits, 2 stop bits); 1: no batches.
    static int BatchBytes(int baudRate);

private:
    void OnError(QSerialPort::SerialPortError error);
    void ReleaseLostDevice();
    void OnArrival();
    // Whether the driver tells of bytes only a batch at a time.
    void SetBatched(bool batched);

    QSerialPort port_;
    int baudRate_ = 9600;
    bool lost_ = false;
    QByteArray held_;  // read off a lost device before it was closed
    std::function<void()> arrived_;
    bool batched_ = false;
    QTimer quiet_;  // no batch filled for a while: every byte is told again
};

}  // namespace rm9::link
