// The test program's global operator new and delete: plain malloc and free,
// as the library's own are, so that a block may be freed by the other side
// of a DLL boundary (Windows) or by an allocator the sanitizers watch. While
// a LargeAllocationLimit lives, large blocks are remembered in a small table
// (no allocation of its own) with their sizes, so that the live bytes are
// known and a block beyond the budget is refused. Aligned forms are left to
// the library: they pair among themselves.
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Tracked {
    void* block;
    std::size_t size;
};

constexpr int kMaxTracked = 4096;
Tracked tracked[kMaxTracked];
int trackedCount = 0;
std::atomic<int> trackedNow{0};  // read without the lock: is there anything to look up
std::atomic_flag busy = ATOMIC_FLAG_INIT;

std::atomic<bool> armed{false};  // read without the lock: is anything counted
std::size_t budget = 0;
std::size_t large = 4096;
std::size_t live = 0;
int refused = 0;

class Lock {
public:
    Lock()
    {
        while (busy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { busy.clear(std::memory_order_release); }
};

// nullptr when refused or when malloc fails.
void* Allocate(std::size_t size) noexcept
{
    if (size == 0)
        size = 1;
    if (!armed.load(std::memory_order_relaxed))
        return std::malloc(size);
    Lock lock;
    if (!armed.load(std::memory_order_relaxed) || size < large)
        return std::malloc(size);
    if (live + size > budget || trackedCount == kMaxTracked) {
        ++refused;
        return nullptr;
    }
    void* block = std::malloc(size);
    if (block != nullptr) {
        tracked[trackedCount++] = {block, size};
        trackedNow = trackedCount;
        live += size;
    }
    return block;
}

void Release(void* block) noexcept
{
    if (block == nullptr)
        return;
    if (trackedNow.load(std::memory_order_relaxed) > 0) {
        Lock lock;
        for (int i = 0; i < trackedCount; ++i) {
            if (tracked[i].block == block) {
                live -= tracked[i].size;
                tracked[i] = tracked[--trackedCount];
                trackedNow = trackedCount;
                break;
            }
        }
    }
    std::free(block);
}

void* AllocateOrThrow(std::size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }
void operator delete[](void* block, std::size_t) noexcept { Release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Release(block); }

namespace rm9::testing_support {

LargeAllocationLimit::LargeAllocationLimit(std::size_t budgetBytes, std::size_t largeBytes)
{
    Lock lock;
    // Blocks of an earlier limit are forgotten: they are not in this budget.
    trackedCount = 0;
    trackedNow = 0;
    budget = budgetBytes;
    large = largeBytes;
    live = 0;
    refused = 0;
    armed = true;
}

LargeAllocationLimit::~LargeAllocationLimit()
{
    Lock lock;
    armed = false;
    trackedCount = 0;
    trackedNow = 0;
}

int LargeAllocationLimit::Refused() const
{
    Lock lock;
    return refused;
}

}  // namespace rm9::testing_support
