// PointStore: a channel's points in chunks with their min/max summary (see
// PointStore.h); each chunk's form is PointChunk's.
#include "channels/PointStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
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

void PointStore::AddChunk(PointChunk chunk)
{
    chunks_.push_back(std::move(chunk));
    chunkExtents_.emplace_back();
    chunkFirstX_.push_back(0);
    chunkEndY_.push_back({0, 0});
}

void PointStore::ForEachSpan(qsizetype first, qsizetype last, const PointSpanVisitor& visit) const
{
    constexpr qsizetype kDecoded = 512;
    Point decoded[kDecoded];
    for (qsizetype end = 0; first < last; first = end) {
        end = std::min(last, ChunkEnd(first));
        const PointChunk& chunk = Chunk(first);
        if (const Point* points = chunk.WidePoints()) {
            visit(points + InChunk(first), end - first);
            continue;
        }
        end = std::min(end, first + kDecoded);
        chunk.Decode(InChunk(first), static_cast<size_t>(end - first), decoded);
        visit(decoded, end - first);
    }
}

void PointStore::Append(double x, double y)
{
    if (count_ > 0 && XBefore(x, lastX_)) {
        Insert(UpperBound(x), Point{x, y});
        return;
    }
    if ((count_ & (kChunkSize - 1)) == 0)
        AddChunk(PointChunk::NewFor({x, y}));
    const size_t c = static_cast<size_t>(count_ >> kChunkShift);
    const size_t inChunk = InChunk(count_);
    PointChunk& chunk = chunks_[c];
    chunk.Put(inChunk, Point{x, y});
    chunk.AddToSummary(inChunk, y);
    if (inChunk == 0) {
        chunkExtents_[c] = YExtent{};
        chunkFirstX_[c] = x;
        chunkEndY_[c].first = y;
    }
    chunkEndY_[c].last = y;
    if (std::isfinite(y))
        chunkExtents_[c].Add(y);
    lastX_ = x;
    ++count_;
}

void PointStore::Insert(qsizetype at, Point p)
{
    // Each chunk from the one of `at` is decoded, moved up by one with the
    // point carried in at its front (or at `at`), and written back; a full
    // chunk's last point is carried on to the next.
    std::vector<Point> buffer(kChunkSize);
    Point carry = p;
    for (size_t c = static_cast<size_t>(at >> kChunkShift); c < chunks_.size(); ++c) {
        const size_t length = static_cast<size_t>(ChunkLength(c));
        const size_t from = c == static_cast<size_t>(at >> kChunkShift) ? InChunk(at) : 0;
        chunks_[c].Decode(0, length, buffer.data());
        const Point out = buffer[length - 1];
        const size_t kept = length == kChunkSize ? length - 1 : length;
        std::copy_backward(buffer.begin() + static_cast<qsizetype>(from), buffer.begin() + static_cast<qsizetype>(kept),
                           buffer.begin() + static_cast<qsizetype>(kept + 1));
        buffer[from] = carry;
        carry = out;
        chunks_[c].Assign(buffer.data(), kept + 1);
        if (length < kChunkSize) {
            ++count_;
            Resummarise(at & ~(kChunkSize - 1));  // the chunk may have changed its form
            ++revision_;
            return;
        }
    }
    // Every chunk was full: the last point starts a new one.
    AddChunk(PointChunk::NewFor(carry));
    chunks_.back().Put(0, carry);
    ++count_;
    Resummarise(at & ~(kChunkSize - 1));  // the chunk may have changed its form
    ++revision_;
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
    std::vector<PointChunk>().swap(chunks_);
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
    const size_t c = static_cast<size_t>(i >> kChunkShift);
    chunks_[c].SetY(InChunk(i), y, static_cast<size_t>(ChunkLength(c)));
    ++revision_;
    SummariseBucket(i >> kBucketShift);
    SummariseChunk(c);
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
        AddChunk(PointChunk());
        const size_t first = c << kChunkShift;
        chunks_[c].Assign(points.data() + first, std::min<size_t>(kChunkSize, points.size() - first));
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
            AddChunk(PointChunk());
        for (size_t c = 0; c < chunkCount; ++c) {
            const qsizetype n = std::min(kChunkSize, count - (static_cast<qsizetype>(c) << kChunkShift));
            if (!chunks_[c].ReadPoints(static_cast<size_t>(n), [&](Point* at, size_t) { return read(at, n); })) {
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
    std::swap(lastX_, other.lastX_);
    revision_ = revision;  // never a revision either store had: nothing read of them holds
    other.Empty(true);
}

std::vector<double> PointStore::AllY() const
{
    std::vector<double> ys(static_cast<size_t>(count_));
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const size_t first = c << kChunkShift;
        const size_t n = static_cast<size_t>(ChunkLength(c));
        for (size_t i = 0; i < n; ++i)
            ys[first + i] = chunks_[c].Y(i);
    }
    return ys;
}

void PointStore::SetAllY(const std::vector<double>& ys)
{
    // Each chunk decoded, given its new Y and written back: compact again
    // when every new Y is a float.
    const size_t n = std::min(static_cast<size_t>(count_), ys.size());
    std::vector<Point> buffer(static_cast<size_t>(std::min(kChunkSize, count_)));
    for (size_t c = 0; (c << kChunkShift) < n; ++c) {
        const size_t first = c << kChunkShift;
        const size_t length = static_cast<size_t>(ChunkLength(c));
        const size_t take = std::min(length, n - first);
        chunks_[c].Decode(0, length, buffer.data());
        for (size_t i = 0; i < take; ++i)
            buffer[i].y = ys[first + i];
        chunks_[c].Assign(buffer.data(), length);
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
    const PointChunk& points = chunks_[static_cast<size_t>(chunk)];
    size_t first = 0;
    size_t n = static_cast<size_t>(ChunkLength(static_cast<size_t>(chunk)));
    while (n > 0) {
        const size_t half = n / 2;
        if (before(points.X(first + half))) {
            first += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    return (chunk << kChunkShift) + static_cast<qsizetype>(first);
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
        e.Add(Chunk(first).Bucket(InChunk(first) >> kBucketShift));
        first += kBucketSize;
    }
    while (first + kChunkSize <= last) {
        e.Add(chunkExtents_[static_cast<size_t>(first >> kChunkShift)]);
        first += kChunkSize;
    }
    while (first + kBucketSize <= last) {
        e.Add(Chunk(first).Bucket(InChunk(first) >> kBucketShift));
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
    size_t bytes = chunks_.capacity() * sizeof(PointChunk) + chunkExtents_.capacity() * sizeof(YExtent)
        + chunkFirstX_.capacity() * sizeof(double) + chunkEndY_.capacity() * sizeof(EndY);
    for (const PointChunk& chunk : chunks_)
        bytes += chunk.HeldBytes();
    return bytes;
}

size_t PointStore::CompactChunks() const
{
    return static_cast<size_t>(std::count_if(chunks_.begin(), chunks_.end(), [](const PointChunk& c) { return c.Compact(); }));
}

void PointStore::SummariseBucket(qsizetype bucket)
{
    const qsizetype first = bucket << kBucketShift;
    const qsizetype n = std::min(kBucketSize, count_ - first);
    Chunk(first).SummariseBucket(InChunk(first) >> kBucketShift, static_cast<size_t>(n));
}

void PointStore::SummariseChunk(size_t chunk)
{
    const qsizetype first = static_cast<qsizetype>(chunk) << kChunkShift;
    const qsizetype length = std::min(first + kChunkSize, count_) - first;
    const size_t buckets = static_cast<size_t>((length + kBucketSize - 1) >> kBucketShift);
    YExtent e;
    for (size_t b = 0; b < buckets; ++b)
        e.Add(chunks_[chunk].Bucket(b));
    chunkExtents_[chunk] = e;
    if (length > 0)
        chunkEndY_[chunk] = {chunks_[chunk].Y(0), chunks_[chunk].Y(static_cast<size_t>(length - 1))};
}

void PointStore::Resummarise(qsizetype from)
{
    const qsizetype buckets = (count_ + kBucketSize - 1) >> kBucketShift;
    for (qsizetype b = from >> kBucketShift; b < buckets; ++b)
        SummariseBucket(b);
    const size_t chunks = static_cast<size_t>((count_ + kChunkSize - 1) >> kChunkShift);
    for (size_t c = static_cast<size_t>(from >> kChunkShift); c < chunks; ++c) {
        SummariseChunk(c);
        chunkFirstX_[c] = chunks_[c].X(0);
    }
    if (count_ > 0)
        lastX_ = X(count_ - 1);  // a load, a replace or an insert may have changed it
}

}  // namespace rm9::channels
