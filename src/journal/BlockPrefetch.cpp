// The journal reader's look ahead on several threads (BlockPrefetch.h).
#include "journal/BlockPrefetch.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace rm9::journal {

// A shared counter hands out the indices, so each runs once, on whichever thread is free; the
// order is not fixed, and concurrent calls must not write the same data.
void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            work(i);
    };
    // The calling thread does a share too: 3 items and 8 threads start 2 helpers. With no items
    // nothing is subtracted, or the unsigned result would wrap.
    const size_t helpers = std::min<size_t>(count, std::max(threads, 1u)) - (count > 0 ? 1 : 0);
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread& t : pool)
        t.join();
}

unsigned ReadThreads()
{
    // hardware_concurrency() may return 0 when the count is unknown; the clamp makes that 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

BlockPrefetch::BlockPrefetch(const BlockScanner& blocks, const char* data, bool scan)
    : blocks_(blocks), data_(data), scan_(scan)
{
}

void BlockPrefetch::LookAhead(qint64 from)
{
    ahead_.clear();
    next_ = 0;
    current_ = 0;
    qint64 bytes = 0;
    // The limit is tested before a block is added, so the last one may pass it.
    for (qint64 at = from; bytes < kAheadBytes;) {
        const qint64 n = blocks_.PlausibleLength(at);
        if (n < 0)
            break;
        Ahead& a = ahead_.emplace_back();
        a.at = at;
        a.n = n;
        bytes += blocks_.HeaderSize() + n;
        at += blocks_.HeaderSize() + n;
    }
    // Small journals (the tests' and most real ones) are read on this thread.
    const unsigned threads = bytes >= (1 << 20) ? ReadThreads() : 1;
    // ahead_ has stopped growing, so references to its entries stay valid, and each call writes
    // only its own.
    ParallelFor(ahead_.size(), threads, [this](size_t i) {
        Ahead& a = ahead_[i];
        a.whole = blocks_.BlockAt(a.at) >= 0;
        if (a.whole && scan_)
            ScanBlock(data_ + a.at + blocks_.HeaderSize(), a.n, a.summary);
    });
}

qint64 BlockPrefetch::BlockAt(qint64 at)
{
    // A used-up batch or a jump to another offset starts a new batch, discarding summaries not yet
    // taken.
    if (next_ >= ahead_.size() || ahead_[next_].at != at)
        LookAhead(at);
    if (ahead_.empty())
        return -1;  // no plausible block header at `at`
    current_ = next_++;
    return ahead_[current_].whole ? ahead_[current_].n : -1;
}

}  // namespace rm9::journal
