#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace rm9::link {

// A serial port as the link uses it: receive only, raw bytes.
class Port {
public:
    virtual ~Port() = default;

    // Opens the device for exclusive use at the given speed with 8 data bits,
    // no parity, 2 stop bits, no flow control, no character translation; then
    // discards what waited in both directions, lowers RTS and raises DTR. A
    // device without modem lines (a pseudo-terminal) is still a working port.
    virtual bool Open(const QString& device, int baudRate) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Applies the speed at once to an open port and discards the data waiting
    // in both directions; a closed port takes it at the next Open.
    virtual void SetBaudRate(int baudRate) = 0;

    // What has arrived, at most maxBytes; empty if nothing has.
    virtual QByteArray Read(qint64 maxBytes) = 0;

    // The device went away while open (read or resource error). Bytes that
    // arrived before still come from Read. Cleared by the next successful Open.
    virtual bool DeviceLost() const = 0;

    // Asks to be told, on the owning thread, when bytes have arrived or the
    // device was lost, so that the link need not poll often; the handler may
    // read the port and close it. False for a port that cannot tell: it is
    // polled.
    virtual bool SetArrivalHandler(std::function<void()> handler)
    {
        (void)handler;
        return false;
    }
};

}  // namespace rm9::link
