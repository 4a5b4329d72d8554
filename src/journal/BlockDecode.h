#pragma once

// The whole blocks of a journal put back into a run (internal to rm9_journal).
// Each block is first summed up on its own (ScanBlock: its records checked,
// its points counted, where its channels were cleared); PlaceBlocks then puts
// every block's points straight into channels of their final size, on several
// threads, and the other records into the run in file order. The run is
// exactly what ReplayBlock of each block in turn gives: where that cannot be
// shown cheaply (new Y values, points out of X order) it is what PlaceBlocks
// does.

#include "journal/JournalFormat.h"

#include <array>
#include <vector>

namespace rm9::journal {

struct BlockSummary {
    bool parsed = false;  // every record is well formed
    bool plain = true;    // no record of new Y values
    std::array<qint64, channels::kChannelCount> points{};  // point records of each channel
    // The first of a channel's points after its last clearing in the block;
    // -1: the block does not clear the channel.
    std::array<qint64, channels::kChannelCount> keptFrom{-1, -1, -1, -1, -1, -1, -1, -1};
    // The records other than points: their offsets, and the clearings in a
    // row just before each (ReplayState::clearedInARow, which points end).
    struct Other {
        qsizetype offset;
        int clearedInARow;
    };
    std::vector<Other> others;
};

// Sums up the payload of one whole block; false when a record is malformed.
bool ScanBlock(const char* payload, qsizetype size, BlockSummary& out);

struct WholeBlock {
    const char* payload;
    qint64 size;
    BlockSummary summary;  // parsed
};

// Applies the blocks, in their order, to `run` (whose channels hold no points).
void PlaceBlocks(const std::vector<WholeBlock>& blocks, RecoveredRun& run);

// Room for `count` points in `points`, backed by large pages where the system
// gives them to a program that asks (fewer page faults for millions of points).
void MakeRoom(std::vector<channels::Point>& points, size_t count);

}  // namespace rm9::journal
