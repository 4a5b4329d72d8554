// PointStore's stable sort of loaded points by X: chunk by chunk, then runs
// of chunks merged pairwise, in a few chunks beyond the points.
#include "channels/PointStore.h"

#include <algorithm>

namespace rm9::channels {

namespace {

// Points sorted by X over whole chunks, all full but the last (the wide
// blocks of the store's chunks).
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
    // Each chunk on its own, then runs of chunks merged pairwise, all in
    // doubles: the whole sort needs a few chunks beyond the points. The
    // sorted chunks are then made compact again where they fit.
    using Wide = PointChunk::WideBlock;
    using Run = SortedRun<std::unique_ptr<Wide>>;
    std::vector<Run> runs(chunks_.size());
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const qsizetype length = ChunkLength(c);
        runs[c].chunks.push_back(chunks_[c].TakeWide(static_cast<size_t>(length)));
        Point* points = runs[c].chunks.back()->points.data();
        std::stable_sort(points, points + length, [](const Point& a, const Point& b) { return XBefore(a.x, b.x); });
        runs[c].count = length;
    }
    chunks_.clear();
    while (runs.size() > 1) {
        std::vector<Run> merged;
        merged.reserve((runs.size() + 1) / 2);
        for (size_t r = 0; r + 1 < runs.size(); r += 2)
            merged.push_back(Merge(runs[r], runs[r + 1], [] { return std::make_unique<Wide>(); }));
        if (runs.size() % 2 != 0)
            merged.push_back(std::move(runs.back()));
        runs = std::move(merged);
    }
    for (std::unique_ptr<Wide>& block : runs.front().chunks) {
        chunks_.emplace_back(std::move(block));
        chunks_.back().TryCompact(static_cast<size_t>(ChunkLength(chunks_.size() - 1)));
    }
}

}  // namespace rm9::channels
