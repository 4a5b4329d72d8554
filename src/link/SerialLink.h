#pragma once

#include "common/Prompts.h"
#include "link/ByteQueue.h"
#include "link/Port.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

namespace rm9::link {

// Reads an open port into its own bounded byte queue and delivers the queued
// bytes, on the thread that owns it, in deliveries of at most 2048 bytes. A
// port that tells when bytes arrive is read then (and every kWatchMs = 500 ms
// besides); any other is read every kPollMs = 10 ms.
//
// Reading and delivering are driven by two timers. The read timer (ReadPort)
// delivers what it read at once, in the same turn, unless a delivery is under
// way; it never opens a box itself, so it keeps firing inside the nested event
// loop of a modal box that a delivery holds open (Qt does not fire a timer
// again while its own slot is still running) and then only queues: the port's
// buffer is emptied every poll, whatever the receiver is doing. A turn of
// delivering stops after a few milliseconds (kDrainBudgetNs); the delivery
// timer then drains the rest, one delivery after another, on the next
// event-loop turns.
//
// One delivery at a time: while the deliver callback runs nothing more is
// delivered; bytes read meanwhile are queued and come afterwards, in order.
// The queue holds at most QueueLimit() bytes (16 MiB, over five hours at
// 9600 baud). Bytes beyond it are dropped and counted, and the user is told
// in one error box per overflow. An overflow lasts until the queue has been
// emptied again.
//
// If the device goes away while open, the link closes it quietly, stays open
// for the program and tries to open it again about once a second; reading
// resumes by itself when the device is back. Nothing is reported meanwhile.
//
// Where the stream is broken (the device went away, a speed change or an
// overflow dropped bytes, a new Open) the receiver is told through the gap
// handler, after every byte before the break and before any byte after it:
// a frame begun before it never ends in bytes that came after.
//
// The port and the prompts must outlive the link (it closes the port when
// destroyed).
class SerialLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 10;
    // The read timer's period when the port tells of arrivals itself. It
    // then only moves into the bounded queue what arrived while a box held a
    // delivery open (the port tells of nothing more until it closes): the
    // port's own buffer holds half a second of bytes at most, and the program
    // is not woken ten times a second for nothing.
    static constexpr int kWatchMs = 500;
    static constexpr qsizetype kMaxDelivery = 2048;
    // How long one turn of delivering may take before other events run.
    static constexpr qint64 kDrainBudgetNs = 5'000'000;
    static constexpr qsizetype kDefaultQueueLimit = 16 * 1024 * 1024;
    static constexpr int kPollsPerRetry = 100;  // about one second of polls

    SerialLink(Port& port, Prompts& prompts, std::function<void(QByteArrayView)> deliver,
               QObject* parent = nullptr);
    ~SerialLink() override;

    // Opens `device` at the current speed. False if it cannot be opened; an
    // empty device name never opens.
    bool Open(const QString& device, int baudRate);
    // Stops reading and delivering; bytes still queued are discarded.
    void Close();
    // True from a successful Open until Close, also while the device is away.
    bool IsOpen() const { return open_; }
    // Applies at once to an open port and is kept for the next Open or
    // reopen. Pending data is discarded: what waits in the port and what
    // waits in the queue came at the former speed.
    void SetBaudRate(int baudRate);
    int BaudRate() const { return baudRate_; }
    // The device is away and the link is waiting for it.
    bool WaitingForDevice() const { return waitingForDevice_; }

    // Bytes read from the port and not yet delivered.
    qsizetype QueuedBytes() const { return queue_.Size(); }
    qsizetype QueueLimit() const { return queue_.Limit(); }
    void SetQueueLimit(qsizetype bytes) { queue_.SetLimit(bytes); }
    // Bytes dropped because the queue was full, since the link was made.
    qint64 DroppedBytes() const { return dropped_; }
    // Overflows so far (each told to the user once).
    int Overflows() const { return overflows_; }

    // The clock that limits one turn of delivering, in nanoseconds of a
    // monotonic clock; tests pass their own.
    void SetClock(std::function<qint64()> nowNs) { nowNs_ = std::move(nowNs); }

    // Called, in the order of the stream and never inside a delivery, at each
    // break of the byte stream.
    void SetGapHandler(std::function<void()> onGap) { onGap_ = std::move(onGap); }

    // The read timer's work: the port's bytes into the queue.
    void ReadPort();
    // The delivery timer's work: queued bytes to the receiver.
    void DeliverQueued();
    // Both, as one poll; tests drive the link with it.
    void Poll();

private:
    void SetPollInterval();
    void MarkGap();
    void DiscardQueued();
    void Overflowed(qint64 droppedBytes);
    void ShowOverflowNotices();
    QString OverflowText() const;

    Port& port_;
    Prompts& prompts_;
    std::function<void(QByteArrayView)> deliver_;
    std::function<qint64()> nowNs_;
    std::function<void()> onGap_;
    QTimer readTimer_;
    QTimer deliverTimer_;
    QTimer noticeTimer_;
    ByteQueue queue_{kDefaultQueueLimit};
    // Stream positions (bytes queued since the link was made) of the breaks
    // not yet told, oldest first.
    qint64 appended_ = 0;
    qint64 taken_ = 0;
    std::deque<qint64> gaps_;
    QString device_;
    int baudRate_ = 9600;
    bool open_ = false;
    bool delivering_ = false;
    bool waitingForDevice_ = false;
    bool toldOfArrivals_ = false;
    int pollsSinceRetry_ = 0;
    qint64 dropped_ = 0;
    int overflows_ = 0;
    bool overflowing_ = false;
    bool noticePending_ = false;
    bool noticeOpen_ = false;
};

}  // namespace rm9::link
