// Whole blocks put back into a run (BlockDecode.h).
#include "journal/BlockDecode.h"

#include "channels/XOrder.h"
#include "journal/BlockPrefetch.h"
#include "journal/RecordReplay.h"
#include "journal/RecordTags.h"

#include <algorithm>
#include <atomic>

namespace rm9::journal {
namespace {

using ChannelCounts = std::array<qint64, channels::kChannelCount>;

// Where each block's kept points go: the first kept point of each channel
// (-1: none kept) and its index in the channel.
struct Placement {
    std::vector<ChannelCounts> keptFrom;
    std::vector<ChannelCounts> at;
    ChannelCounts total{};
};

Placement PlanPlacement(const std::vector<WholeBlock>& blocks)
{
    Placement plan;
    plan.keptFrom.resize(blocks.size());
    plan.at.resize(blocks.size());
    ChannelCounts lastClearing;
    lastClearing.fill(-1);
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t c = 0; c < lastClearing.size(); ++c)
            if (blocks[i].summary.keptFrom[c] >= 0)
                lastClearing[c] = static_cast<qint64>(i);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const BlockSummary& s = blocks[i].summary;
        for (size_t c = 0; c < lastClearing.size(); ++c) {
            const auto block = static_cast<qint64>(i);
            // Points before the channel's last clearing are gone.
            const qint64 from = block < lastClearing[c] ? -1 : block == lastClearing[c] ? s.keptFrom[c] : 0;
            plan.keptFrom[i][c] = from;
            plan.at[i][c] = plan.total[c];
            if (from >= 0)
                plan.total[c] += s.points[c] - from;
        }
    }
    return plan;
}

// The kept points of one block to their places.
void DecodeKept(const WholeBlock& block, const ChannelCounts& keptFrom, std::array<channels::Point*, channels::kChannelCount> to)
{
    RecoveredRun scratch;  // the other records are passed over
    Cursor in(block.payload, block.size);
    ChannelCounts seen{};
    ReplayState state;
    while (!in.AtEnd()) {
        unsigned char tag = 0;
        in.Byte(tag);
        const size_t c = tag & kChannelBits;
        if (!(tag & point_tag::kPoint)) {
            ReplayRecord(tag, in, state, scratch);
            continue;
        }
        channels::Point p;
        ReadPoint(tag, in, state.lastMs, p);
        if (keptFrom[c] >= 0 && seen[c]++ >= keptFrom[c])
            *to[c]++ = p;
    }
}

// Every channel's points in X order: what one InsertInXOrder after another
// gives is then the points one after another.
bool InXOrder(const RecoveredRun& run)
{
    std::atomic<bool> ordered{true};
    ParallelFor(run.channels.size(), ReadThreads(), [&](size_t c) {
        const std::vector<channels::Point>& points = run.channels[c].points;
        if (!std::is_sorted(points.begin(), points.end(), channels::PointXBefore))
            ordered = false;
    });
    return ordered;
}

void ReplayInTurn(const std::vector<WholeBlock>& blocks, RecoveredRun& run)
{
    for (const WholeBlock& b : blocks)
        ReplayBlock(b.payload, b.size, run);
}

}  // namespace

bool ScanBlock(const char* payload, qsizetype size, BlockSummary& out)
{
    out = BlockSummary{};
    RecoveredRun scratch;  // the other records are only checked here
    Cursor in(payload, size);
    ReplayState state;
    while (!in.AtEnd()) {
        const qsizetype offset = size - in.Left();
        unsigned char tag;
        in.Byte(tag);
        const size_t c = tag & kChannelBits;
        if (tag & point_tag::kPoint) {
            channels::Point p;
            if (!ReadPoint(tag, in, state.lastMs, p))
                return false;
            state.clearedInARow = 0;
            ++out.points[c];
            continue;
        }
        out.others.push_back({offset, state.clearedInARow});
        if ((tag & kKindBits) == static_cast<unsigned char>(ChannelRecord::Cleared))
            out.keptFrom[c] = out.points[c];
        else if ((tag & kKindBits) == static_cast<unsigned char>(ChannelRecord::YValues))
            out.plain = false;
        if (!ReplayRecord(tag, in, state, scratch))
            return false;
    }
    out.parsed = true;
    return true;
}

void PlaceBlocks(const std::vector<WholeBlock>& blocks, RecoveredRun& run)
{
    const bool plain = std::all_of(blocks.begin(), blocks.end(), [](const WholeBlock& b) { return b.summary.plain; });
    if (!plain)
        return ReplayInTurn(blocks, run);
    const RecoveredRun before = run;
    // The other records first, in file order; a clearing finds no point yet.
    for (const WholeBlock& b : blocks) {
        for (const BlockSummary::Other& other : b.summary.others) {
            Cursor in(b.payload + other.offset, b.size - other.offset);
            unsigned char tag = 0;
            in.Byte(tag);
            ReplayState state;
            state.clearedInARow = other.clearedInARow;
            ReplayRecord(tag, in, state, run);
        }
    }
    const Placement plan = PlanPlacement(blocks);
    // Fresh memory costs a page fault and the zeroing of each page: a
    // channel a thread.
    ParallelFor(run.channels.size(), blocks.size() > 4 ? ReadThreads() : 1, [&](size_t c) {
        MakeRoom(run.channels[c].points, static_cast<size_t>(plan.total[c]));
    });
    ParallelFor(blocks.size(), blocks.size() > 4 ? ReadThreads() : 1, [&](size_t i) {
        std::array<channels::Point*, channels::kChannelCount> to;
        for (size_t c = 0; c < to.size(); ++c)
            to[c] = run.channels[c].points.data() + plan.at[i][c];
        DecodeKept(blocks[i], plan.keptFrom[i], to);
    });
    if (InXOrder(run))
        return;
    run = before;  // points out of X order go where InsertInXOrder puts them
    ReplayInTurn(blocks, run);
}

}  // namespace rm9::journal
