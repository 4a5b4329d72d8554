// AllocationCount where the allocator cannot be watched: nothing is counted.
#include "AllocationCount.h"

namespace rm9::testing_support {

bool AllocationCount::Available() { return false; }
AllocationCount::AllocationCount() : start_(0) {}
AllocationCount::~AllocationCount() = default;
std::size_t AllocationCount::Count() const { return 0; }

}  // namespace rm9::testing_support
