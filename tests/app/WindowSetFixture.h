#pragma once

// A test's window set over a port with no device and the test's own prompts
// and clock, in a start folder of its own; the windows are made, not shown.

#include "app/Rm9Application.h"
#include "app/WindowSet.h"
#include "link/ComPorts.h"
#include "support/FakePrompts.h"
#include "support/ManualClock.h"
#include "support/NullPort.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rm9::app {

class WindowSetFixture : public testing::Test {
protected:
    // showSensorArrayButton: the "Гексатон" button on the control panel.
    explicit WindowSetFixture(bool showSensorArrayButton)
        : windows_(prompts_, clock_, port_, ports_, {dir_.path(), showSensorArrayButton})
    {
        static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts_);
    }
    ~WindowSetFixture() override { static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr); }

    testing_support::FakePrompts prompts_;
    ManualClock clock_;
    testing_support::NullPort port_;
    link::ComPortMap ports_;
    QTemporaryDir dir_;
    WindowSet windows_;
};

}  // namespace rm9::app
