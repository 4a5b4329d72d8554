#include "channels/PointStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace rm9::channels {

namespace {

// The finite Y values only: a NaN or an infinity has no place on the chart.
inline void AddFinite(YExtent& e, double y)
{
    if (std::isfinite(y))
        e.Add(y);
}

}  // namespace

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

PointStore::PointStore() = default;

PointStore::~PointStore() = default;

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

}  // namespace

std::unique_ptr<PointStore::Chunk> PointStore::NewChunk()
{
    // The pages first, then the chunk's initial values are written into them.
    void* memory = ::operator new(sizeof(Chunk));
    PopulatePages(memory, sizeof(Chunk));
    return std::unique_ptr<Chunk>(new (memory) Chunk());
}

void PointStore::AddChunk()
{
    chunks_.push_back(NewChunk());
    chunkExtents_.emplace_back();
    chunkFirstX_.push_back(0);
    chunkEndY_.push_back({0, 0});
}

void PointStore::Append(double x, double y)
{
    if (count_ > 0 && XBefore(x, X(count_ - 1))) {
        // Out of order (rare): shift the later points up by one and insert.
        const qsizetype at = UpperBound(x);
        Append(X(count_ - 1), Y(count_ - 1));  // grows by one, summary kept
        for (qsizetype i = count_ - 2; i > at; --i) {
            Point& p = MutableAt(i);
            p = At(i - 1);
        }
        MutableAt(at) = Point{x, y};
        Resummarise(at);
        ++revision_;
        return;
    }
    if ((count_ & (kChunkSize - 1)) == 0 && static_cast<size_t>(count_ >> kChunkShift) == chunks_.size())
        AddChunk();
    const size_t c = static_cast<size_t>(count_ >> kChunkShift);
    const size_t inChunk = static_cast<size_t>(count_ & (kChunkSize - 1));
    Chunk& chunk = *chunks_[c];
    chunk.points[inChunk] = Point{x, y};
    YExtent& bucket = chunk.buckets[inChunk >> kBucketShift];
    if (inChunk % kBucketSize == 0)
        bucket = YExtent{};
    if (inChunk == 0) {
        chunkExtents_[c] = YExtent{};
        chunkFirstX_[c] = x;
        chunkEndY_[c].first = y;
    }
    chunkEndY_[c].last = y;
    if (std::isfinite(y)) {
        bucket.Add(y);
        chunkExtents_[c].Add(y);
    }
    ++count_;
}

void PointStore::Clear()
{
    Empty(true);
}

void PointStore::Empty(bool giveBack)
{
    // The points of a long run go back to the system, not only to the heap,
    // where they would stay resident after the run was cleared.
    const bool large = chunks_.size() >= kReturnChunks;
    std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
    std::vector<YExtent>().swap(chunkExtents_);
    std::vector<double>().swap(chunkFirstX_);
    std::vector<EndY>().swap(chunkEndY_);
    count_ = 0;
    ++revision_;
    if (giveBack && large)
        ReturnFreedMemory();
}

void PointStore::SetY(qsizetype i, double y)
{
    MutableAt(i).y = y;
    ++revision_;
    SummariseBucket(i >> kBucketShift);
    SummariseChunk(static_cast<size_t>(i >> kChunkShift));
}

void PointStore::ReplaceSorted(std::vector<Point> points)
{
    Empty(false);  // given back once the new points are in
    const qsizetype n = static_cast<qsizetype>(points.size());
    const size_t chunkCount = static_cast<size_t>((n + kChunkSize - 1) >> kChunkShift);
    chunks_.reserve(chunkCount);
    chunkExtents_.reserve(chunkCount);
    chunkFirstX_.reserve(chunkCount);
    chunkEndY_.reserve(chunkCount);
    for (size_t c = 0; c < chunkCount; ++c) {
        AddChunk();
        const size_t first = c << kChunkShift;
        const size_t take = std::min<size_t>(kChunkSize, points.size() - first);
        std::memcpy(chunks_[c]->points.data(), points.data() + first, take * sizeof(Point));
    }
    count_ = n;
    std::vector<Point>().swap(points);  // the caller's copy goes now, not when the load returns
    Resummarise(0);
    ReturnFreedMemory();
}

bool PointStore::Load(qsizetype count, const std::function<bool(Point* at, qsizetype n)>& read)
{
    Empty(false);
    try {
        const size_t chunkCount = static_cast<size_t>((count + kChunkSize - 1) >> kChunkShift);
        chunks_.reserve(chunkCount);
        chunkExtents_.reserve(chunkCount);
        chunkFirstX_.reserve(chunkCount);
        chunkEndY_.reserve(chunkCount);
        for (size_t c = 0; c < chunkCount; ++c)
            AddChunk();
        for (size_t c = 0; c < chunkCount; ++c) {
            const qsizetype first = static_cast<qsizetype>(c) << kChunkShift;
            if (!read(chunks_[c]->points.data(), std::min(kChunkSize, count - first))) {
                Empty(true);
                return false;
            }
        }
        count_ = count;
        SortStably();
        Resummarise(0);
    } catch (...) {
        Empty(true);
        throw;
    }
    ++revision_;
    return true;
}

namespace {

// Points sorted by X over whole chunks, all full but the last (a chunk's
// type is the store's own).
template <typename ChunkPtr>
struct SortedRun {
    std::vector<ChunkPtr> chunks;
    qsizetype count = 0;

    Point& At(qsizetype k)
    {
        return chunks[static_cast<size_t>(k >> PointStore::kChunkShift)]
            ->points[static_cast<size_t>(k & (PointStore::kChunkSize - 1))];
    }
    // Point k has moved on: when it was the last of its chunk, the chunk goes.
    void Done(qsizetype k)
    {
        if (((k + 1) & (PointStore::kChunkSize - 1)) == 0 || k + 1 == count)
            chunks[static_cast<size_t>(k >> PointStore::kChunkShift)].reset();
    }
};

// The points of `a` and then `b` (in file order) as one sorted run; the
// chunks of both are given back as they are emptied, so the merge holds at
// most two chunks beyond its points.
template <typename ChunkPtr, typename NewChunk>
SortedRun<ChunkPtr> Merge(SortedRun<ChunkPtr>& a, SortedRun<ChunkPtr>& b, NewChunk newChunk)
{
    SortedRun<ChunkPtr> out;
    out.count = a.count + b.count;
    out.chunks.reserve(static_cast<size_t>((out.count + PointStore::kChunkSize - 1) >> PointStore::kChunkShift));
    qsizetype i = 0;
    qsizetype j = 0;
    for (qsizetype k = 0; k < out.count; ++k) {
        if ((k & (PointStore::kChunkSize - 1)) == 0)
            out.chunks.push_back(newChunk());
        // The later run's point goes first only when its X is before: equal
        // X keep their file order.
        if (i == a.count || (j < b.count && PointStore::XBefore(b.At(j).x, a.At(i).x))) {
            out.At(k) = b.At(j);
            b.Done(j++);
        } else {
            out.At(k) = a.At(i);
            a.Done(i++);
        }
    }
    return out;
}

}  // namespace

void PointStore::SortStably()
{
    bool sorted = true;
    for (qsizetype i = 1; i < count_ && sorted; ++i)
        sorted = !XBefore(X(i), X(i - 1));
    if (sorted)
        return;
    // Each chunk on its own, then runs of chunks merged pairwise: the whole
    // sort needs a few chunks beyond the points.
    using Run = SortedRun<std::unique_ptr<Chunk>>;
    std::vector<Run> runs(chunks_.size());
    for (size_t c = 0; c < chunks_.size(); ++c) {
        Point* points = chunks_[c]->points.data();
        std::stable_sort(points, points + ChunkLength(c),
                         [](const Point& a, const Point& b) { return XBefore(a.x, b.x); });
        runs[c].count = ChunkLength(c);
        runs[c].chunks.push_back(std::move(chunks_[c]));
    }
    chunks_.clear();
    while (runs.size() > 1) {
        std::vector<Run> merged;
        merged.reserve((runs.size() + 1) / 2);
        for (size_t r = 0; r + 1 < runs.size(); r += 2)
            merged.push_back(Merge(runs[r], runs[r + 1], &PointStore::NewChunk));
        if (runs.size() % 2 != 0)
            merged.push_back(std::move(runs.back()));
        runs = std::move(merged);
    }
    chunks_ = std::move(runs.front().chunks);
}

void PointStore::TakePoints(PointStore& other)
{
    if (&other == this)
        return;
    const quint64 revision = std::max(revision_, other.revision_) + 1;
    chunks_.swap(other.chunks_);
    chunkExtents_.swap(other.chunkExtents_);
    chunkFirstX_.swap(other.chunkFirstX_);
    chunkEndY_.swap(other.chunkEndY_);
    std::swap(count_, other.count_);
    revision_ = revision;  // never a revision either store had: nothing read of them holds
    other.Empty(true);
}

std::vector<double> PointStore::AllY() const
{
    std::vector<double> ys(static_cast<size_t>(count_));
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const size_t first = c << kChunkShift;
        const size_t n = std::min<size_t>(kChunkSize, ys.size() - first);
        const Point* points = chunks_[c]->points.data();
        for (size_t i = 0; i < n; ++i)
            ys[first + i] = points[i].y;
    }
    return ys;
}

void PointStore::SetAllY(const std::vector<double>& ys)
{
    const size_t n = std::min(static_cast<size_t>(count_), ys.size());
    for (size_t c = 0; (c << kChunkShift) < n; ++c) {
        const size_t first = c << kChunkShift;
        const size_t take = std::min<size_t>(kChunkSize, n - first);
        Point* points = chunks_[c]->points.data();
        for (size_t i = 0; i < take; ++i)
            points[i].y = ys[first + i];
    }
    ++revision_;
    Resummarise(0);
}

template <typename PointIsBefore>
qsizetype PointStore::PartitionPoint(PointIsBefore before) const
{
    // Chunks whose first point is before: the point sought is in the last of them.
    const auto chunkEnd = std::partition_point(chunkFirstX_.begin(), chunkFirstX_.end(),
                                               [&](double firstX) { return before(firstX); });
    const qsizetype chunk = (chunkEnd - chunkFirstX_.begin()) - 1;
    if (chunk < 0)
        return 0;
    const Point* points = chunks_[static_cast<size_t>(chunk)]->points.data();
    const qsizetype inChunk = std::min(kChunkSize, count_ - (chunk << kChunkShift));
    const Point* at = std::partition_point(points, points + inChunk, [&](const Point& p) { return before(p.x); });
    return (chunk << kChunkShift) + (at - points);
}

qsizetype PointStore::LowerBound(double x) const
{
    return PartitionPoint([x](double px) { return XBefore(px, x); });
}

qsizetype PointStore::NearestChunkEdge(double x) const
{
    // LowerBound(x) lies in [chunk start, next chunk start]: the chunk whose
    // first X is the last one before x. Which of its edges is nearer is told
    // by its middle point.
    const auto chunkEnd = std::partition_point(chunkFirstX_.begin(), chunkFirstX_.end(),
                                               [&](double firstX) { return XBefore(firstX, x); });
    const qsizetype chunk = (chunkEnd - chunkFirstX_.begin()) - 1;
    if (chunk < 0)
        return 0;
    const qsizetype start = chunk << kChunkShift;
    const qsizetype end = std::min(start + kChunkSize, count_);
    const qsizetype middle = start + (end - start) / 2;
    return XBefore(X(middle), x) ? end : start;
}

qsizetype PointStore::LowerBoundNear(double x, qsizetype from, qsizetype guess, qsizetype to) const
{
    if (from >= to)
        return to;
    // Bracket the answer in (lo, hi], then search between.
    qsizetype lo = 0;
    qsizetype hi = 0;
    const qsizetype g = std::clamp(from + guess, from, to);
    if (g < to && XBefore(X(g), x)) {
        lo = g;
        hi = g + 1;
        for (qsizetype step = 1; hi < to && XBefore(X(hi), x); step *= 2) {
            lo = hi;
            hi = std::min(to, lo + 2 * step);
        }
    } else {
        hi = g;
        lo = g - 1;
        for (qsizetype step = 1; lo >= from && !XBefore(X(lo), x); step *= 2) {
            hi = lo;
            lo = std::max(from - 1, hi - 2 * step);
        }
    }
    // Points in (lo, hi): a plain binary search.
    qsizetype first = lo + 1;
    qsizetype n = hi - first;
    while (n > 0) {
        const qsizetype half = n / 2;
        if (XBefore(X(first + half), x)) {
            first += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return first;
}

qsizetype PointStore::UpperBound(double x) const
{
    return PartitionPoint([x](double px) { return !XBefore(x, px); });
}

YExtent PointStore::Extent(qsizetype first, qsizetype last) const
{
    YExtent e;
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, count_);
    // Single points up to a bucket edge, whole buckets up to a chunk edge,
    // whole chunks, then the same in reverse at the far end.
    while (first < last && (first & (kBucketSize - 1)) != 0)
        AddFinite(e, Y(first++));
    while (first + kBucketSize <= last && (first & (kChunkSize - 1)) != 0) {
        e.Add(chunks_[static_cast<size_t>(first >> kChunkShift)]->buckets[static_cast<size_t>((first & (kChunkSize - 1)) >> kBucketShift)]);
        first += kBucketSize;
    }
    while (first + kChunkSize <= last) {
        e.Add(chunkExtents_[static_cast<size_t>(first >> kChunkShift)]);
        first += kChunkSize;
    }
    while (first + kBucketSize <= last) {
        e.Add(chunks_[static_cast<size_t>(first >> kChunkShift)]->buckets[static_cast<size_t>((first & (kChunkSize - 1)) >> kBucketShift)]);
        first += kBucketSize;
    }
    while (first < last)
        AddFinite(e, Y(first++));
    return e;
}

YExtent PointStore::XExtent() const
{
    YExtent e;
    // Ascending X: the first finite X from the front, the last from the back.
    for (qsizetype i = 0; i < count_; ++i) {
        if (std::isfinite(X(i))) {
            e.Add(X(i));
            break;
        }
    }
    for (qsizetype i = count_ - 1; i >= 0; --i) {
        if (std::isfinite(X(i))) {
            e.Add(X(i));
            break;
        }
    }
    return e;
}

size_t PointStore::HeldBytes() const
{
    return chunks_.size() * sizeof(Chunk) + chunks_.capacity() * sizeof(void*)
        + chunkExtents_.capacity() * sizeof(YExtent) + chunkFirstX_.capacity() * sizeof(double)
        + chunkEndY_.capacity() * sizeof(EndY);
}

void PointStore::SummariseBucket(qsizetype bucket)
{
    const qsizetype first = bucket << kBucketShift;
    const qsizetype n = std::min(kBucketSize, count_ - first);
    Chunk& chunk = *chunks_[static_cast<size_t>(first >> kChunkShift)];
    const Point* points = chunk.points.data() + (first & (kChunkSize - 1));
    YExtent e;
    for (qsizetype i = 0; i < n; ++i)
        AddFinite(e, points[i].y);
    chunk.buckets[static_cast<size_t>((first & (kChunkSize - 1)) >> kBucketShift)] = e;
}

void PointStore::SummariseChunk(size_t chunk)
{
    const qsizetype first = static_cast<qsizetype>(chunk) << kChunkShift;
    const qsizetype buckets = (std::min(first + kChunkSize, count_) - first + kBucketSize - 1) >> kBucketShift;
    YExtent e;
    for (qsizetype b = 0; b < buckets; ++b)
        e.Add(chunks_[chunk]->buckets[static_cast<size_t>(b)]);
    chunkExtents_[chunk] = e;
    const qsizetype length = std::min(first + kChunkSize, count_) - first;
    if (length > 0)
        chunkEndY_[chunk] = {chunks_[chunk]->points[0].y, chunks_[chunk]->points[static_cast<size_t>(length - 1)].y};
}

void PointStore::Resummarise(qsizetype from)
{
    const qsizetype buckets = (count_ + kBucketSize - 1) >> kBucketShift;
    for (qsizetype b = from >> kBucketShift; b < buckets; ++b)
        SummariseBucket(b);
    const size_t chunks = static_cast<size_t>((count_ + kChunkSize - 1) >> kChunkShift);
    for (size_t c = static_cast<size_t>(from >> kChunkShift); c < chunks; ++c) {
        SummariseChunk(c);
        chunkFirstX_[c] = chunks_[c]->points[0].x;
    }
}

}  // namespace rm9::channels
