// Large pages for a journal's recovered points on Linux (MakeRoom in BlockDecode.h):
// a transparent huge page takes one page fault where 512 small pages take 512.
#include "journal/BlockDecode.h"

#include <sys/mman.h>

#include <cstdint>

namespace rm9::journal {

void MakeRoom(std::vector<channels::Point>& points, size_t count)
{
    points.clear();
    points.reserve(count);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(points.data());
    const std::uintptr_t end = start + count * sizeof(channels::Point);
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = end & ~(kHuge - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
    points.resize(count);
}

}  // namespace rm9::journal
