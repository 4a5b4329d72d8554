#pragma once

// The serial port of the tests: scripted bytes, a device that can be absent or
// lost, and counts of what the link asked of it (link/Port.h). As a real port
// it discards what waited when it is opened or its speed is changed.

#include "link/Port.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rm9::testing_support {

class FakePort : public link::Port {
public:
    bool Open(const QString& device, int baudRate) override
    {
        ++openCalls;
        opened << device;
        if (!present || (!devices.isEmpty() && !devices.contains(device)))
            return false;
        openDevice = device;
        baud = baudRate;
        open = true;
        lost = false;
        incoming.clear();
        return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void SetBaudRate(int baudRate) override
    {
        baud = baudRate;
        incoming.clear();
    }
    QByteArray Read(qint64 maxBytes) override
    {
        ++reads;
        if (!open)
            return {};
        QByteArray out = incoming.left(maxBytes);
        incoming.remove(0, out.size());
        return out;
    }
    bool DeviceLost() const override { return lost; }

    bool present = true;  // false: no device opens
    QStringList devices;  // not empty: only these devices open
    bool open = false;
    bool lost = false;
    QByteArray incoming;  // arrived, not yet read
    QString openDevice;
    QStringList opened;  // every device asked for, in order
    int baud = 0;
    int openCalls = 0;
    int reads = 0;
};

}  // namespace rm9::testing_support
