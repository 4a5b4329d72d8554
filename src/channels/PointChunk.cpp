// PointChunk: the compact and the wide form of a PointStore chunk, and the
// moves between them (see PointChunk.h).
#include "channels/PointChunk.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rm9::channels {

using namespace chunk_form;

namespace {

// Asks the system for all pages of a new block in one call: a page fault for
// each 4 KiB page the first write meets costs far more, on some virtual
// machines several microseconds a page. Only a hint: where the system cannot
// do it, the pages come with the first writes as usual.
void PopulatePages(void* block, size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = reinterpret_cast<uintptr_t>(block) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes + page - 1) & ~(page - 1);
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

template <typename Block>
std::unique_ptr<Block> NewBlock()
{
    // The pages first, then the block's initial values are written into them.
    void* memory = ::operator new(sizeof(Block));
    PopulatePages(memory, sizeof(Block));
    return std::unique_ptr<Block>(new (memory) Block());
}

bool FillCompact(CompactBlock& c, const Point* points, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!PutCompact(c, i, points[i]))
            return false;
    }
    return true;
}

}  // namespace

PointChunk::~PointChunk() = default;

PointChunk PointChunk::NewCompact()
{
    PointChunk chunk;
    chunk.compact_ = NewBlock<CompactBlock>();
    return chunk;
}

PointChunk PointChunk::NewWide()
{
    return PointChunk(NewWideBlock());
}

std::unique_ptr<PointChunk::WideBlock> PointChunk::NewWideBlock()
{
    return NewBlock<WideBlock>();
}

void PointChunk::Decode(size_t from, size_t n, Point* out) const
{
    if (wide_) {
        std::copy_n(wide_->points.data() + from, n, out);
        return;
    }
    const CompactBlock& c = *compact_;
    for (size_t i = 0; i < n; ++i) {
        const size_t k = from + i;
        out[i] = {static_cast<double>(c.baseMs + c.bucketMs[k >> kBucketShift] + c.ms[k]) / 1000.0,
                  static_cast<double>(c.y[k])};
    }
}

void PointChunk::Assign(const Point* points, size_t n)
{
    // Points of any doubles go straight to a wide block: their first point tells.
    if (n > 0 && Fits(points[0])) {
        if (!compact_)
            compact_ = NewBlock<CompactBlock>();
        if (FillCompact(*compact_, points, n)) {
            wide_.reset();
            return;
        }
    }
    if (!wide_)
        wide_ = NewBlock<WideBlock>();
    compact_.reset();
    std::copy_n(points, n, wide_->points.data());
}

void PointChunk::TryCompact(size_t n)
{
    if (compact_ || n == 0 || !Fits(wide_->points[0]))
        return;
    auto compact = NewBlock<CompactBlock>();
    if (!FillCompact(*compact, wide_->points.data(), n))
        return;
    compact_ = std::move(compact);
    wide_.reset();
}

void PointChunk::Widen(size_t n)
{
    if (wide_)
        return;
    auto wide = NewBlock<WideBlock>();
    Decode(0, n, wide->points.data());
    for (size_t b = 0; b < kBucketsPerChunk; ++b)
        wide->buckets[b] = Bucket(b);
    wide_ = std::move(wide);
    compact_.reset();
}

std::unique_ptr<PointChunk::WideBlock> PointChunk::TakeWide(size_t n)
{
    Widen(n);
    return std::move(wide_);
}

void PointChunk::SummariseBucket(size_t b, size_t n)
{
    const size_t first = b << kBucketShift;
    if (compact_) {
        FloatExtent e;
        for (size_t i = first; i < first + n; ++i) {
            const float y = compact_->y[i];
            if (std::isfinite(y)) {
                e.min = std::min(e.min, y);
                e.max = std::max(e.max, y);
            }
        }
        compact_->buckets[b] = e;
        return;
    }
    YExtent e;
    for (size_t i = first; i < first + n; ++i) {
        if (std::isfinite(wide_->points[i].y))
            e.Add(wide_->points[i].y);
    }
    wide_->buckets[b] = e;
}

size_t PointChunk::HeldBytes() const
{
    return (compact_ ? sizeof(CompactBlock) : 0) + (wide_ ? sizeof(WideBlock) : 0);
}

}  // namespace rm9::channels
