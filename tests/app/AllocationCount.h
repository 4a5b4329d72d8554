#pragma once

// Counts the heap allocations (malloc and everything on top of it) that the
// calling thread makes while a scope is open. Only a build whose allocator
// can be watched counts (the sanitizer build); elsewhere Available() is false.

#include <cstddef>

namespace rm9::testing_support {

class AllocationCount {
public:
    static bool Available();
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    // Allocations by this thread since the scope opened.
    std::size_t Count() const;

private:
    std::size_t start_;
};

}  // namespace rm9::testing_support
