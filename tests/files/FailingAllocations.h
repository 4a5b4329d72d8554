#pragma once

// Running out of memory on purpose, for the tests of what a load does then.
// FailingAllocations.cpp replaces the global operator new and delete of the
// test program (plain malloc and free); only while a LargeAllocationLimit
// lives does it count anything.

#include <cstddef>

namespace rm9::testing_support {

// While the object lives, a new of `largeBytes` or more throws std::bad_alloc
// (or gives nullptr, the nothrow forms) when it would bring the large blocks
// allocated since the object was made, and not yet deleted, above `budget`
// bytes. Smaller blocks (texts, the nodes of containers) are never refused,
// so only the big reservations of a load meet the limit. Blocks still live
// when the object ends are forgotten.
class LargeAllocationLimit {
public:
    explicit LargeAllocationLimit(std::size_t budget, std::size_t largeBytes = 4096);
    ~LargeAllocationLimit();
    LargeAllocationLimit(const LargeAllocationLimit&) = delete;
    LargeAllocationLimit& operator=(const LargeAllocationLimit&) = delete;
    // Large allocations refused so far.
    int Refused() const;
};

}  // namespace rm9::testing_support
