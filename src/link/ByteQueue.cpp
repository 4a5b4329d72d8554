#include "link/ByteQueue.h"

#include <algorithm>
#include <cstring>

namespace rm9::link {
namespace {

// Below this the consumed front is not worth a move.
constexpr qsizetype kMinCompaction = 4096;
// An emptied queue keeps this much storage for the next bytes.
constexpr size_t kKeptCapacity = 1024 * 1024;

}  // namespace

ByteQueue::ByteQueue(qsizetype limit) : limit_(std::max<qsizetype>(limit, 0)) {}

void ByteQueue::SetLimit(qsizetype limit)
{
    limit_ = std::max<qsizetype>(limit, 0);
}

qsizetype ByteQueue::Append(const char* data, qsizetype size)
{
    const qsizetype taken = std::clamp<qsizetype>(limit_ - Size(), 0, size);
    if (taken == 0)
        return 0;
    // Reuse the consumed front rather than grow past the bound.
    if (head_ > 0 && qsizetype(bytes_.size()) + taken > limit_)
        Compact();
    // Grow by doubling, but never hold more storage than the bound.
    const size_t needed = bytes_.size() + size_t(taken);
    if (needed > bytes_.capacity())
        bytes_.reserve(std::min(std::max(needed, 2 * bytes_.capacity()), size_t(limit_)));
    bytes_.insert(bytes_.end(), data, data + taken);
    return taken;
}

qsizetype ByteQueue::Take(char* out, qsizetype max)
{
    const qsizetype n = std::clamp<qsizetype>(Size(), 0, max);
    if (n > 0)
        std::memcpy(out, bytes_.data() + head_, size_t(n));
    head_ += n;
    if (IsEmpty()) {
        bytes_.clear();
        head_ = 0;
        if (bytes_.capacity() > kKeptCapacity)
            bytes_.shrink_to_fit();
    } else if (head_ >= kMinCompaction && head_ >= Size()) {
        Compact();
    }
    return n;
}

void ByteQueue::Clear()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    head_ = 0;
}

void ByteQueue::Compact()
{
    bytes_.erase(bytes_.begin(), bytes_.begin() + head_);
    head_ = 0;
}

}  // namespace rm9::link
