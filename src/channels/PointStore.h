#pragma once

#include "channels/PointChunk.h"
#include "channels/Series.h"
#include "channels/XOrder.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace rm9::channels {

// Gives memory freed by the program back to the system (glibc keeps freed
// blocks of the heap otherwise): after a load, a clear or a filter of millions
// of points, what the process holds is what its data needs.
void ReturnFreedMemory();

// The points of one channel, held once, in fixed-size chunks (no doubling
// slack, no big block to copy when it grows), each compact when its points
// are live-shaped and in doubles otherwise (PointChunk.h), with a min/max summary of Y per
// bucket of points and per chunk. The summary answers "least and greatest Y
// of points i..j" in time bounded by the chunk and bucket sizes and the number
// of chunks spanned, so drawing a million points into a few hundred pixel
// columns reads a few thousand summary entries, not the points.
//
// Order: ascending X, NaN X after every number; a point is inserted after the
// last point whose X is less than or equal to its own.
class PointStore {
public:
    static constexpr int kBucketShift = 6;  // 64 points a bucket
    static constexpr int kChunkShift = 12;  // 4096 points a chunk
    static constexpr qsizetype kBucketSize = qsizetype(1) << kBucketShift;
    static constexpr qsizetype kChunkSize = qsizetype(1) << kChunkShift;
    static constexpr qsizetype kBucketsPerChunk = kChunkSize / kBucketSize;
    // A store of this many chunks (about 8 MB) or more gives its memory back
    // to the system when it is cleared.
    static constexpr size_t kReturnChunks = 128;

    PointStore();
    ~PointStore();
    PointStore(const PointStore&) = delete;
    PointStore& operator=(const PointStore&) = delete;

    // An X before another in the store's order (channels/XOrder.h).
    static bool XBefore(double a, double b) { return channels::XBefore(a, b); }

    qsizetype Count() const { return count_; }
    // Changes with every change other than a point appended at the end in
    // order: what was read of points [0, n) stays true while the revision
    // stays the same, however many points are appended after them.
    quint64 Revision() const { return revision_; }
    Point At(qsizetype i) const { return Chunk(i).At(InChunk(i)); }
    // The end of the chunk holding point i: [i, ChunkEnd(i)) share one chunk.
    qsizetype ChunkEnd(qsizetype i) const { return std::min(count_, (i | (kChunkSize - 1)) + 1); }
    // Calls `visit` for the points [first, last) in order, a run at a time:
    // a chunk of doubles as it lies, a compact one decoded a few hundred
    // points at a time into a buffer that lives for the call of `visit`.
    void ForEachSpan(qsizetype first, qsizetype last, const PointSpanVisitor& visit) const;
    double X(qsizetype i) const { return Chunk(i).X(InChunk(i)); }
    // X(Count() - 1), kept beside the chunks: an append reads it with no decoding.
    double LastX() const { return lastX_; }
    double Y(qsizetype i) const { return Chunk(i).Y(InChunk(i)); }
    // Y(i), read from the chunks' small arrays when i begins or ends a chunk.
    double YAtChunkStart(qsizetype i) const
    {
        return (i & (kChunkSize - 1)) == 0 ? chunkEndY_[static_cast<size_t>(i >> kChunkShift)].first : Y(i);
    }
    double YAtChunkEnd(qsizetype i) const
    {
        return ((i + 1) & (kChunkSize - 1)) == 0 ? chunkEndY_[static_cast<size_t>(i >> kChunkShift)].last : Y(i);
    }

    void Append(double x, double y);
    void Clear();
    // Fills an empty store with `count` points in any order, read straight
    // into its chunks (each then kept compact where its points fit), and
    // sorts them stably by X: a file of millions of points is loaded with no
    // second copy of it. read(at, n) writes the next n points at `at`; when
    // it returns false the store is left empty and so is Load's answer.
    // Running out of memory (std::bad_alloc, which is passed on) or any
    // other exception leaves the store empty.
    bool Load(qsizetype count, const std::function<bool(Point* at, qsizetype n)>& read);
    // Takes the points of `other`, which is left empty; needs no memory.
    void TakePoints(PointStore& other);
    void SetY(qsizetype i, double y);
    // Takes points already in order; the vector's memory is released before this returns.
    void ReplaceSorted(std::vector<Point> points);
    std::vector<double> AllY() const;
    void SetAllY(const std::vector<double>& ys);
    // Rewrites the Y of points [first, last) in place, one after another in
    // ascending index order (descending when `backward`), each as
    // y = step(y). The summary is brought up to date bucket by bucket while
    // the bucket's points are still in the cache, so a pass over millions of
    // points reads them once and allocates nothing.
    template <typename Step>
    void RewriteY(qsizetype first, qsizetype last, bool backward, Step step);

    size_t ChunkCount() const { return chunks_.size(); }
    // Chunks held compact (for measurements and tests).
    size_t CompactChunks() const;

    // First index whose X is not less than x (NaN X counts as greater than every number).
    qsizetype LowerBound(double x) const;
    // The same, within [from, to).
    qsizetype LowerBound(double x, qsizetype from, qsizetype to) const
    {
        return std::clamp(LowerBound(x), from, to);
    }
    // The same within [from, to), for a caller that expects the answer near
    // from + guess (the next pixel column's edge): a search that gallops out
    // from the guess, so a good guess costs a few reads instead of a search
    // over millions of points.
    qsizetype LowerBoundNear(double x, qsizetype from, qsizetype guess, qsizetype to) const;
    // The chunk edge (a multiple of kChunkSize, or Count()) nearest to
    // LowerBound(x), at most half a chunk from it, found from the chunks'
    // first X and one point: for pixel columns of many thousand points,
    // whose edges then read no single points and no bucket summaries.
    qsizetype NearestChunkEdge(double x) const;
    // First index whose X is greater than x: where a point with this X is inserted.
    qsizetype UpperBound(double x) const;
    // Least and greatest finite Y of the points [first, last).
    YExtent Extent(qsizetype first, qsizetype last) const;
    // Least and greatest finite X.
    YExtent XExtent() const;

    // Bytes held for points and summary (for measurements).
    size_t HeldBytes() const;

private:
    const PointChunk& Chunk(qsizetype i) const { return chunks_[static_cast<size_t>(i >> kChunkShift)]; }
    PointChunk& Chunk(qsizetype i) { return chunks_[static_cast<size_t>(i >> kChunkShift)]; }
    static size_t InChunk(qsizetype i) { return static_cast<size_t>(i & (kChunkSize - 1)); }
    qsizetype ChunkLength(size_t c) const
    {
        return std::min(kChunkSize, count_ - (static_cast<qsizetype>(c) << kChunkShift));
    }
    // Recomputes the summary of the buckets from the one holding point `from` to the end.
    void Resummarise(qsizetype from);
    // Empties the store; the memory goes back to the system if `giveBack`
    // and there was much of it.
    void Empty(bool giveBack);
    void SummariseBucket(qsizetype bucket);
    void SummariseChunk(size_t chunk);
    void AddChunk(PointChunk chunk);
    // Inserts a point before the last one (out of order, rare): the later
    // points move up by one, chunk by chunk.
    void Insert(qsizetype at, Point p);
    // Sorts the points stably into the store's order (Load); the summary is
    // brought up to date by the caller.
    void SortStably();

    std::vector<PointChunk> chunks_;
    // Where the partition point of a monotone predicate on the points lies:
    // found first among the chunks' first X (a small array that stays in the
    // cache), then inside one chunk.
    template <typename PointIsBefore>
    qsizetype PartitionPoint(PointIsBefore before) const;

    std::vector<YExtent> chunkExtents_;
    std::vector<double> chunkFirstX_;
    // Each chunk's first and last Y, beside its first X: a reader of whole
    // chunks (a pixel column on chunk edges) needs no point of them.
    struct EndY {
        double first;
        double last;
    };
    std::vector<EndY> chunkEndY_;
    qsizetype count_ = 0;
    double lastX_ = 0;  // X(count_ - 1) when count_ > 0
    quint64 revision_ = 0;
};

template <typename Step>
void PointStore::RewriteY(qsizetype first, qsizetype last, bool backward, Step step)
{
    first = std::max<qsizetype>(first, 0);
    last = std::min(last, count_);
    if (first >= last)
        return;
    ++revision_;
    const qsizetype firstBucket = first >> kBucketShift;
    const qsizetype lastBucket = (last - 1) >> kBucketShift;
    for (qsizetype k = 0; k <= lastBucket - firstBucket; ++k) {
        const qsizetype b = backward ? lastBucket - k : firstBucket + k;
        const qsizetype begin = b << kBucketShift;
        const size_t c = static_cast<size_t>(begin >> kChunkShift);
        PointChunk& chunk = chunks_[c];
        const size_t length = static_cast<size_t>(ChunkLength(c));
        const size_t at = InChunk(begin);
        const size_t from = at + static_cast<size_t>(std::max(first, begin) - begin);
        const size_t to = at + static_cast<size_t>(std::min(last, begin + kBucketSize) - begin);
        // A Y that is no float any more widens the chunk (SetY): the rest of
        // it is then written as doubles.
        if (Point* points = chunk.WidePoints()) {
            if (backward) {
                for (size_t i = to; i-- > from;)
                    points[i].y = step(points[i].y);
            } else {
                for (size_t i = from; i < to; ++i)
                    points[i].y = step(points[i].y);
            }
        } else if (backward) {
            for (size_t i = to; i-- > from;)
                chunk.SetY(i, step(chunk.Y(i)), length);
        } else {
            for (size_t i = from; i < to; ++i)
                chunk.SetY(i, step(chunk.Y(i)), length);
        }
        SummariseBucket(b);
        // The chunk is done when its last bucket in the order of the pass is.
        const bool chunkDone = backward ? (b % kBucketsPerChunk == 0 || b == firstBucket)
                                        : ((b + 1) % kBucketsPerChunk == 0 || b == lastBucket);
        if (chunkDone)
            SummariseChunk(c);
    }
}

}  // namespace rm9::channels
