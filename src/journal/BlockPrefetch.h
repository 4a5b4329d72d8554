#pragma once

// The journal reader's look ahead (internal to rm9_journal): the blocks that
// follow one another from where the reader is, up to kAheadBytes, have their
// checksums checked, and are summed up (ScanBlock) when asked, on several
// threads at once; the reader then takes them in file order as if it had done
// the work itself.

#include "journal/BlockDecode.h"
#include "journal/BlockScanner.h"

#include <functional>
#include <vector>

namespace rm9::journal {

class BlockPrefetch {
public:
    static constexpr qint64 kAheadBytes = 32 << 20;

    // `scan`: each whole block is summed up too (a whole read).
    BlockPrefetch(const BlockScanner& blocks, const char* data, bool scan);

    // BlockScanner::BlockAt(at): the payload length of a whole block at `at`,
    // else -1.
    qint64 BlockAt(qint64 at);
    // The summary of the whole block BlockAt just gave (scan only).
    BlockSummary TakeSummary() { return std::move(ahead_[current_].summary); }

private:
    struct Ahead {
        qint64 at = 0;
        qint64 n = 0;
        bool whole = false;
        BlockSummary summary;
    };
    void LookAhead(qint64 from);

    const BlockScanner& blocks_;
    const char* data_;
    bool scan_;
    std::vector<Ahead> ahead_;
    size_t next_ = 0;     // the entry the reader is expected to ask for next
    size_t current_ = 0;  // the entry BlockAt gave last
};

// Runs work(0) .. work(count - 1) on up to `threads` threads (this one among
// them) and returns when all are done.
void ParallelFor(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// The threads a read may use: the machine's cores, at most eight.
unsigned ReadThreads();

}  // namespace rm9::journal
