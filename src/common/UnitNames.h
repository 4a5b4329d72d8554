#pragma once

#include <QString>
#include <array>

namespace rm9 {

inline constexpr std::array<const char*, 10> UnitNames = {
    "pX", "mg/l", "M/l", "mV", "kg", "C", "Om", "uS", "mS", "g/l"};

// The unit name of a unit code. Codes 10..15 have no name: they are shown as
// the code in brackets, "[10]" .. "[15]", so the reading stays readable.
QString UnitName(unsigned unitCode);

}  // namespace rm9
