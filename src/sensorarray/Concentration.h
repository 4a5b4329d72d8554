#pragma once

#include "sensorarray/Real48.h"

#include <optional>

namespace rm9 {
class Prompts;
}

namespace rm9::sensorarray {

// Where a pK falls on the falling pK axis 3.1, 3.0, ..., 2.0 of the dV table:
// between axis values lo and lo + 1 (both inclusive, the first pair wins), at
// `percent` hundredths of the way from lo (0..100, rounded half to even).
struct PKBracket {
    int lo = 0;
    int percent = 0;
    friend bool operator==(const PKBracket&, const PKBracket&) = default;
};
std::optional<PKBracket> FindPKBracket(Real48 pK);

// pNH4 for a potassium level pK and an NH4 potential change dV, from the dV
// table interpolated to pK and stepped in hundredths of a pNH4 axis step.
// Shows "pK вне таблицы" or "dV вне таблицы" and returns 0 when the table
// does not hold the pair.
long double LookupPNH4(Real48 pK, Real48 dV, Prompts& prompts);

}  // namespace rm9::sensorarray
