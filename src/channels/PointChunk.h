#pragma once

// PointChunk: one chunk of a PointStore's points, held in the smaller of two
// forms. A live point is X = double(ms) / 1000.0 for a whole number of
// milliseconds and a Y that came from a float; such points are kept compact
// (a 64-bit base in ms for the chunk, a 32-bit offset for each bucket of 64
// points, a 16-bit offset for each point, a float Y, a float min/max for each
// bucket: about 6.2 bytes a point) and read back as exactly the same doubles.
// A chunk with any point that does not fit so (any other X or Y, NaN payloads
// included) holds plain doubles with a double summary (16.25 bytes a point).

#include "channels/Series.h"

#include <QtGlobal>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace rm9::channels {

// The least and the greatest finite Y of a run of points; empty (min > max)
// when the run has no finite Y.
struct YExtent {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool Empty() const { return !(min <= max); }
    void Add(double y)
    {
        if (y < min)
            min = y;
        if (y > max)
            max = y;
    }
    void Add(const YExtent& e)
    {
        if (e.min < min)
            min = e.min;
        if (e.max > max)
            max = e.max;
    }
};

namespace chunk_form {
inline constexpr int kBucketShift = 6;  // 64 points a bucket
inline constexpr int kChunkShift = 12;  // 4096 points a chunk
inline constexpr size_t kBucketSize = size_t(1) << kBucketShift;
inline constexpr size_t kChunkSize = size_t(1) << kChunkShift;
inline constexpr size_t kBucketsPerChunk = kChunkSize / kBucketSize;

// The same as YExtent in floats: exact for a bucket whose every Y is a float.
struct FloatExtent {
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();
};

struct CompactBlock {
    qint64 baseMs = 0;                                 // the chunk's first point
    std::array<quint32, kBucketsPerChunk> bucketMs{};  // a bucket's first point, from baseMs
    std::array<quint16, kChunkSize> ms{};              // a point, from its bucket's first
    std::array<float, kChunkSize> y{};
    std::array<FloatExtent, kBucketsPerChunk> buckets{};
};

struct WideBlock {
    std::array<Point, kChunkSize> points;
    std::array<YExtent, kBucketsPerChunk> buckets;
};

// The whole number of ms whose double(ms) / 1000.0 is x bit for bit, if any.
inline bool MsOf(double x, qint64& ms)
{
    // Beyond 2^52 ms (142 000 years) a double no longer holds every whole ms.
    if (!(std::fabs(x) < 4.0e12))
        return false;
    // x * 1000 is within a few ulps of the whole number sought, if there is
    // one: rounding gives it, and the division tells whether it is exact.
    const double scaled = x * 1000.0;
    ms = static_cast<qint64>(scaled + (scaled < 0 ? -0.5 : 0.5));
    const double back = static_cast<double>(ms) / 1000.0;
    return std::memcmp(&back, &x, sizeof x) == 0;
}

// The float that widens to y bit for bit, if any (NaN payloads included).
inline bool FloatOf(double y, float& f)
{
    if (std::isfinite(y) && !(std::fabs(y) <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;  // out of a float's range: the conversion itself would be undefined
    f = static_cast<float>(y);
    const double back = static_cast<double>(f);
    return std::memcmp(&back, &y, sizeof y) == 0;
}

// Puts point i (the next in order) into a compact block; false, with the
// block's point i undefined, when it does not fit.
inline bool PutCompact(CompactBlock& c, size_t i, Point p)
{
    qint64 ms = 0;
    float y = 0;
    if (!MsOf(p.x, ms) || !FloatOf(p.y, y))
        return false;
    if (i == 0)
        c.baseMs = ms;
    const size_t b = i >> kBucketShift;
    if ((i & (kBucketSize - 1)) == 0) {
        const qint64 fromBase = ms - c.baseMs;
        if (fromBase < 0 || fromBase > std::numeric_limits<quint32>::max())
            return false;
        c.bucketMs[b] = static_cast<quint32>(fromBase);
    }
    const qint64 fromBucket = ms - c.baseMs - c.bucketMs[b];
    if (fromBucket < 0 || fromBucket > std::numeric_limits<quint16>::max())
        return false;
    c.ms[i] = static_cast<quint16>(fromBucket);
    c.y[i] = y;
    return true;
}
}  // namespace chunk_form

class PointChunk {
public:
    using CompactBlock = chunk_form::CompactBlock;
    using WideBlock = chunk_form::WideBlock;
    static constexpr size_t kChunkSize = chunk_form::kChunkSize;

    // A new chunk, empty: compact, or wide when its first point will not fit
    // (NewFor); its pages are asked of the system at once.
    static PointChunk NewCompact();
    static PointChunk NewWide();
    static PointChunk NewFor(Point first) { return Fits(first) ? NewCompact() : NewWide(); }
    // Whether a point has a compact form (alone: a chunk's points must also
    // lie close enough together).
    static bool Fits(Point p)
    {
        qint64 ms;
        float y;
        return chunk_form::MsOf(p.x, ms) && chunk_form::FloatOf(p.y, y);
    }
    // A chunk with no points and no block yet (ReadPoints makes one).
    PointChunk() = default;
    explicit PointChunk(std::unique_ptr<WideBlock> wide) : wide_(std::move(wide)) {}
    PointChunk(PointChunk&&) noexcept = default;
    PointChunk& operator=(PointChunk&&) noexcept = default;
    ~PointChunk();

    bool Compact() const { return compact_ != nullptr; }
    // The points themselves when the chunk holds doubles; null when compact.
    const Point* WidePoints() const { return wide_ ? wide_->points.data() : nullptr; }
    Point* WidePoints() { return wide_ ? wide_->points.data() : nullptr; }

    double X(size_t i) const
    {
        if (!compact_)
            return wide_->points[i].x;
        const CompactBlock& c = *compact_;
        return static_cast<double>(c.baseMs + c.bucketMs[i >> chunk_form::kBucketShift] + c.ms[i]) / 1000.0;
    }
    double Y(size_t i) const { return compact_ ? static_cast<double>(compact_->y[i]) : wide_->points[i].y; }
    Point At(size_t i) const { return {X(i), Y(i)}; }
    // Writes points [from, from + n) to `out`.
    void Decode(size_t from, size_t n, Point* out) const;

    // Puts point i of a chunk of i points (the next one in order), with no
    // summary; a point that does not fit the compact form widens the chunk.
    void Put(size_t i, Point p)
    {
        if (compact_) {
            if (chunk_form::PutCompact(*compact_, i, p))
                return;
            Widen(i);
        }
        wide_->points[i] = p;
    }
    // Sets the Y of point i of a chunk of `length` points, with no summary.
    void SetY(size_t i, double y, size_t length)
    {
        if (compact_) {
            float f;
            if (chunk_form::FloatOf(y, f)) {
                compact_->y[i] = f;
                return;
            }
            Widen(length);
        }
        wide_->points[i].y = y;
    }
    // Holds exactly `points` (n of them), compact when they all fit.
    void Assign(const Point* points, size_t n);
    // Turns a wide chunk compact when its n points fit; its summary is then
    // to be made again.
    void TryCompact(size_t n);
    // Holds doubles from now on (the first n points are kept).
    void Widen(size_t n);
    // The wide block, taken out of a chunk that is widened first (sorting).
    std::unique_ptr<WideBlock> TakeWide(size_t n);
    // Reads n points straight into the chunk's wide block, made if need be
    // (a load), then keeps them compact if they fit; false, as `read` says.
    template <typename Read>
    bool ReadPoints(size_t n, Read read)
    {
        if (!wide_)
            wide_ = NewWideBlock();
        if (!read(wide_->points.data(), n))
            return false;
        compact_.reset();
        TryCompact(n);
        return true;
    }

    // The summary of bucket b, which holds n points.
    void SummariseBucket(size_t b, size_t n);
    // Adds point i, just put with Y `y`, to its bucket's summary (which it
    // starts when it is the bucket's first). The Y is passed, not read back:
    // a read of what was just stored would wait for the store.
    void AddToSummary(size_t i, double y)
    {
        const size_t b = i >> chunk_form::kBucketShift;
        const bool first = (i & (chunk_form::kBucketSize - 1)) == 0;
        if (compact_) {
            chunk_form::FloatExtent& e = compact_->buckets[b];
            if (first)
                e = chunk_form::FloatExtent{};
            const float f = static_cast<float>(y);  // exact: the point was put compact
            if (std::isfinite(f)) {
                e.min = f < e.min ? f : e.min;
                e.max = e.max < f ? f : e.max;
            }
            return;
        }
        YExtent& e = wide_->buckets[b];
        if (first)
            e = YExtent{};
        if (std::isfinite(y))
            e.Add(y);
    }
    YExtent Bucket(size_t b) const
    {
        if (!compact_)
            return wide_->buckets[b];
        const chunk_form::FloatExtent& e = compact_->buckets[b];
        return {static_cast<double>(e.min), static_cast<double>(e.max)};
    }
    size_t HeldBytes() const;

private:
    static std::unique_ptr<WideBlock> NewWideBlock();
    std::unique_ptr<CompactBlock> compact_;
    std::unique_ptr<WideBlock> wide_;
};

}  // namespace rm9::channels
