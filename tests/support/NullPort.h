#pragma once

// A port with no device behind it: the fake port of the tests
// (support/FakePort.h) with the device absent, for windows tested without an
// instrument.

#include "support/FakePort.h"

namespace rm9::testing_support {

class NullPort final : public FakePort {
public:
    NullPort() { present = false; }
};

}  // namespace rm9::testing_support
