// AllocationCount over the sanitizer runtime's allocation hooks.
#include "AllocationCount.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));

namespace rm9::testing_support {
namespace {

thread_local std::size_t allocations = 0;

void CountAllocation(const volatile void*, std::size_t) { ++allocations; }
void IgnoreFree(const volatile void*) {}

bool InstallHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    return installed;
}

}  // namespace

bool AllocationCount::Available() { return InstallHooks(); }
AllocationCount::AllocationCount() : start_((InstallHooks(), allocations)) {}
AllocationCount::~AllocationCount() = default;
std::size_t AllocationCount::Count() const { return allocations - start_; }

}  // namespace rm9::testing_support
