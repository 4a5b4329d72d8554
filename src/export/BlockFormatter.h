#pragma once

// Blocks of export rows turned into a file's bytes on worker threads and
// handed back in the order they were filled. A fixed ring of blocks bounds
// the memory whatever the run's length: the reading thread fills a block
// when one is free, the writing thread takes the oldest block's bytes.
// Both are the thread that owns the formatter; only the formatting runs on
// the workers, which touch nothing but the blocks.

#include "export/RowBlock.h"

#include <QByteArray>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rm9::dataexport {

class BlockFormatter {
public:
    // Sets `bytes` (emptied, its memory kept from block to block) to the
    // text of `rows`. Runs on a worker thread.
    using Format = std::function<void(const RowBlock& rows, QByteArray& bytes)>;

    // `workers` threads (at least one), `blocks` in the ring (more than the
    // workers, so that one is filled while they format).
    BlockFormatter(int workers, int blocks, Format format);
    // Stops the workers; blocks not taken are dropped.
    ~BlockFormatter();
    BlockFormatter(const BlockFormatter&) = delete;
    BlockFormatter& operator=(const BlockFormatter&) = delete;

    // Whether a block is free to fill; when not, Take() the oldest first.
    bool HasFree() const;
    // The free block to fill, emptied.
    RowBlock& Free();
    // Hands the block that Free() gave to the workers.
    void Submit();
    // Waits for the bytes of the oldest block handed over and swaps them into
    // `bytes` (whose memory that block keeps); false when none is left. A
    // failure of the formatting (out of memory) is thrown here.
    bool Take(QByteArray& bytes);

    // The workers for a long export on this machine: the cores but one for
    // the thread that reads and writes, at most four (the formatting then
    // keeps up with the disk).
    static int WorkerCount();

private:
    struct Slot {
        RowBlock rows;
        QByteArray bytes;
        bool done = false;
    };

    void Work();

    const Format format_;
    std::vector<Slot> slots_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::condition_variable submitted_;
    std::condition_variable formatted_;
    // Sequence numbers of blocks: [taken_, submittedCount_) are handed over,
    // of which [taken_, started_) are formatted or being formatted.
    size_t taken_ = 0;
    size_t started_ = 0;
    size_t submittedCount_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

}  // namespace rm9::dataexport
