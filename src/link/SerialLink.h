#pragma once

#include "link/Port.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace rm9::link {

// Polls an open port every 10 ms and delivers what arrived, at most 2048
// bytes a time, on the thread that owns it.
//
// One delivery at a time: while the deliver callback runs (it may hold a
// modal box with a nested event loop) nothing more is delivered; the bytes
// wait in the port and come afterwards, in order.
//
// If the device goes away while open, the link closes it quietly, stays open
// for the program and tries to open it again about once a second; reading
// resumes by itself when the device is back. Nothing is reported meanwhile.
//
// The port must outlive the link (the link closes it when destroyed).
class SerialLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 10;
    static constexpr qint64 kMaxRead = 2048;
    static constexpr int kPollsPerRetry = 100;  // about one second of polls

    SerialLink(Port& port, std::function<void(QByteArrayView)> deliver,
               QObject* parent = nullptr);
    ~SerialLink() override;

    // Opens `device` at the current speed. False if it cannot be opened; an
    // empty device name never opens.
    bool Open(const QString& device, int baudRate);
    void Close();
    // True from a successful Open until Close, also while the device is away.
    bool IsOpen() const { return open_; }
    // Applies at once to an open port (pending data discarded) and is kept
    // for the next Open or reopen.
    void SetBaudRate(int baudRate);
    int BaudRate() const { return baudRate_; }
    // The device is away and the link is waiting for it.
    bool WaitingForDevice() const { return waitingForDevice_; }

    // One poll; the timer calls it while open. Public so tests can drive it.
    void Poll();

private:
    void Deliver(const QByteArray& bytes);

    Port& port_;
    std::function<void(QByteArrayView)> deliver_;
    QTimer timer_;
    QString device_;
    int baudRate_ = 9600;
    bool open_ = false;
    bool delivering_ = false;
    bool waitingForDevice_ = false;
    int pollsSinceRetry_ = 0;
};

}  // namespace rm9::link
