#pragma once

#include <QtGlobal>
#include <vector>

namespace rm9::link {

// A first-in first-out queue of bytes with a fixed upper bound on what it
// holds. Bytes are kept contiguously behind a read offset; the consumed front
// is given back now and then (when it is at least as large as what is left),
// so every byte is moved at most a few times and the storage never exceeds
// the bound by more than a little.
class ByteQueue {
public:
    explicit ByteQueue(qsizetype limit);

    // A smaller bound keeps what is queued; only later appends see it.
    void SetLimit(qsizetype limit);
    qsizetype Limit() const { return limit_; }

    qsizetype Size() const { return qsizetype(bytes_.size()) - head_; }
    bool IsEmpty() const { return Size() == 0; }

    // Appends as much of `data` as fits under the bound; returns how much.
    qsizetype Append(const char* data, qsizetype size);
    // Moves up to `max` bytes from the front into `out`; returns how many.
    qsizetype Take(char* out, qsizetype max);
    // Empties the queue and gives its storage back.
    void Clear();

private:
    void Compact();

    std::vector<char> bytes_;
    qsizetype head_ = 0;  // bytes before it are consumed
    qsizetype limit_;
};

}  // namespace rm9::link
