#pragma once

#include "link/Port.h"

namespace rm9::testing_support {

// A serial port that never opens: for windows tested without an instrument.
class NullPort final : public link::Port {
public:
    bool Open(const QString&, int) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    void SetBaudRate(int) override {}
    QByteArray Read(qint64) override { return {}; }
    bool DeviceLost() const override { return false; }
};

}  // namespace rm9::testing_support
