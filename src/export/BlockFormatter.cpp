// The ring of row blocks formatted on worker threads (BlockFormatter.h).
#include "export/BlockFormatter.h"

#include <algorithm>

namespace rm9::dataexport {

// The ring always has at least one block more than there are threads: 4 workers with 9 blocks give
// 9 slots, 0 with 0 give one worker and 2 slots.
BlockFormatter::BlockFormatter(int workers, int blocks, Format format)
    : format_(std::move(format)), slots_(static_cast<size_t>(std::max(blocks, std::max(workers, 1) + 1)))
{
    for (int i = 0; i < std::max(workers, 1); ++i)
        workers_.emplace_back([this] { Work(); });
}

BlockFormatter::~BlockFormatter()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    submitted_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

int BlockFormatter::WorkerCount()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns the resulting
    // -1 into 1.
    return std::clamp(cores - 1, 1, 4);
}

bool BlockFormatter::HasFree() const
{
    const std::lock_guard lock(mutex_);
    return submittedCount_ - taken_ < slots_.size();
}

RowBlock& BlockFormatter::Free()
{
    // Read without the lock because only the owning thread changes submittedCount_, in Submit().
    // Call this only after HasFree() returned true, or the slot may still hold an untaken block.
    RowBlock& rows = slots_[submittedCount_ % slots_.size()].rows;
    rows.Clear();
    return rows;
}

void BlockFormatter::Submit()
{
    {
        const std::lock_guard lock(mutex_);
        ++submittedCount_;
    }
    submitted_.notify_one();
}

bool BlockFormatter::Take(QByteArray& bytes)
{
    std::unique_lock lock(mutex_);
    if (taken_ == submittedCount_)
        return false;
    Slot& slot = slots_[taken_ % slots_.size()];
    // Blocks finish in any order, so this waits for the oldest one in particular. failure_ is
    // never reset: once set, each Take() with blocks outstanding throws again.
    formatted_.wait(lock, [&] { return slot.done || failure_; });
    if (failure_)
        std::rethrow_exception(failure_);
    slot.done = false;
    ++taken_;
    // The block's own memory goes on to its next use.
    bytes.swap(slot.bytes);
    return true;
}

void BlockFormatter::Work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        submitted_.wait(lock, [this] { return stop_ || started_ < submittedCount_; });
        if (stop_)
            return;
        // The number is claimed under the lock, so no two workers get the same slot and formatting
        // can run unlocked.
        Slot& slot = slots_[started_++ % slots_.size()];
        lock.unlock();
        std::exception_ptr failure;
        try {
            format_(slot.rows, slot.bytes);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.done = true;
        if (failure && !failure_)
            failure_ = failure;
        formatted_.notify_all();
    }
}

}  // namespace rm9::dataexport
