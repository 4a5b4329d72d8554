// Putting a run back from the journal's records (ReplayBlock in JournalFormat.h):
// one function for each family of records (journal/RecordTags.h). Each returns
// false for a malformed record, which ends the block's replay.
#include "journal/RecordReplay.h"

#include "channels/XOrder.h"
#include "journal/RecordBytes.h"
#include "journal/RecordTags.h"

namespace rm9::journal {

// Reads X, then Y, in the forms the tag's flags name. `p` and `lastMs` may already be changed when
// the Y turns out to be cut off.
bool ReadPoint(unsigned char tag, Cursor& in, qint64& lastMs, channels::Point& p)
{
    if (tag & point_tag::kReserved)
        return false;
    if (tag & point_tag::kRawX) {
        if (!in.Le(p.x))
            return false;
    } else {
        quint64 z;
        if (!in.Varint(z))
            return false;
        // Wraps as the writer's difference did (unsigned: a crafted
        // block must not reach signed overflow).
        lastMs = static_cast<qint64>(static_cast<quint64>(lastMs) + static_cast<quint64>(UnZigZag(z)));
        // The same division that WholeMs tested, so X returns bit for bit: lastMs 1000 and a
        // varint of 20 give 1010, hence 1.01.
        p.x = static_cast<double>(lastMs) / 1000.0;
    }
    if (tag & point_tag::kDoubleY) {
        if (!in.Le(p.y))
            return false;
    } else {
        float f;
        if (!in.Le(f))
            return false;
        p.y = f;
    }
    return true;
}

namespace {

// Overwrites the Y of points already replayed, from index `first` on. Values for indexes past the
// last point are read, to keep the cursor in step, but dropped.
bool ReplayYValues(Cursor& in, RecoveredChannel& ch)
{
    quint64 first, count;
    // The bytes left are divided rather than the count multiplied, which could overflow: 20 bytes
    // left allow at most 2 values.
    if (!in.Varint(first) || !in.Varint(count) || count > static_cast<quint64>(in.Left() / 8))
        return false;
    for (quint64 i = 0; i < count; ++i) {
        double y = 0;  // always read: the count was checked against the bytes left
        in.Le(y);
        if (first + i < ch.points.size())
            ch.points[first + i].y = y;
    }
    return true;
}

bool ReplayChannelRecord(unsigned char kind, Cursor& in, RecoveredChannel& ch, RecoveredRun& run)
{
    switch (static_cast<ChannelRecord>(kind)) {
    case ChannelRecord::Cleared: {
        qint64 wall;
        if (!in.Le(wall))
            return false;
        // Only this channel loses its points, but the time is kept for the whole run; ReplayRecord
        // uses it when the eighth clearing in a row arrives.
        ch.points.clear();
        run.lastClearingWallMs = wall;
        return true;
    }
    case ChannelRecord::YValues:
        return ReplayYValues(in, ch);
    case ChannelRecord::Marked: {
        unsigned char b;
        if (!in.Byte(b) || b > 1)
            return false;
        ch.marked = b == 1;
        return true;
    }
    case ChannelRecord::NumberLabel:
        return in.Text(ch.numberLabel);
    case ChannelRecord::Readout:
        return in.Text(ch.readout);
    }
    return false;  // no record of this kind
}

// A name that does not match is still a well-formed record: it changes nothing and the replay goes
// on.
bool ReplayRestoreComplete(Cursor& in, RecoveredRun& run)
{
    unsigned char flags;
    QString name;
    if (!in.Byte(flags) || flags > 1 || !in.Text(name))
        return false;
    // Only the restore that was begun in this journal counts.
    if (name == run.restoringFrom) {
        run.restoreComplete = true;
        run.restoredSourceDamaged = flags == 1;
    }
    return true;
}

bool ReplayRunRecord(unsigned char tag, Cursor& in, RecoveredRun& run)
{
    switch (static_cast<RunRecord>(tag)) {
    case RunRecord::Recording: {
        unsigned char b;
        if (!in.Byte(b) || b > 1)
            return false;
        run.recording = b == 1;
        return true;
    }
    case RunRecord::AutoSave:
        // && reads the two texts in the order AutoSave wrote them; if the second is cut off, the
        // first has already been replaced.
        return in.Text(run.graphFileName) && in.Text(run.autoSaveText);
    // The record holds an offset from the run's creation: a varint of 5 is -3, three milliseconds
    // before it.
    case RunRecord::WrittenAt: {
        quint64 z;
        if (!in.Varint(z))
            return false;
        // Unsigned: a crafted record must not reach signed overflow.
        run.lastPointWallMs =
            static_cast<qint64>(static_cast<quint64>(run.createdWallMs) + static_cast<quint64>(UnZigZag(z)));
        return true;
    }
    case RunRecord::RestoringFrom:
        if (!in.Text(run.restoringFrom))
            return false;
        // A newly begun restore cancels the completion of an earlier one, so the flags speak of
        // the latest.
        run.restoreComplete = false;
        run.restoredSourceDamaged = false;
        return true;
    case RunRecord::RestoreComplete:
        return ReplayRestoreComplete(in, run);
    }
    return false;  // no record of this kind
}

}  // namespace

bool ReplayRecord(unsigned char tag, Cursor& in, ReplayState& state, RecoveredRun& run)
{
    // For a run record these bits are part of its kind, not a channel; `ch` is then left unused.
    const int channel = tag & kChannelBits;
    RecoveredChannel& ch = run.channels[static_cast<size_t>(channel)];
    // The count is taken out and zeroed first, so that any record other than a clearing breaks the
    // row.
    const int inARow = state.clearedInARow;
    state.clearedInARow = 0;
    // The point bit is tested first because a point's flags may equal another family's kind bits.
    if (tag & point_tag::kPoint) {
        channels::Point p;
        if (!ReadPoint(tag, in, state.lastMs, p))
            return false;
        channels::InsertInXOrder(ch.points, p);
        return true;
    }
    if ((tag & kKindBits) == kRunRecords)
        return ReplayRunRecord(tag, in, run);
    if (!ReplayChannelRecord(tag & kKindBits, in, ch, run))
        return false;
    if ((tag & kKindBits) == static_cast<unsigned char>(ChannelRecord::Cleared)) {
        // A channel cleared on its own no longer counts from the run's origin; only a full row
        // sets this again, for all channels.
        ch.clocked = false;
        // The next channel in order has an index equal to the count. After channels 1, 2, 3 the
        // count is 3: channel 4 makes it 4, channel 1 starts a new row at 1, and another channel
        // gives 0.
        state.clearedInARow = channel == inARow ? inARow + 1 : channel == 0 ? 1 : 0;
        const bool restoring = !run.restoringFrom.isEmpty() && !run.restoreComplete;
        if (state.clearedInARow == channels::kChannelCount && !restoring) {
            // The origin is the time of the row's last clearing, which this very record has just
            // stored.
            run.timeOriginWallMs = run.lastClearingWallMs;
            for (RecoveredChannel& c : run.channels)
                c.clocked = true;
        }
    }
    return true;
}

qint64 RecoveredRun::PointCount() const
{
    qint64 n = 0;
    for (const RecoveredChannel& c : channels)
        n += static_cast<qint64>(c.points.size());
    return n;
}

// The state is new for each block, so a row of clearings split between two blocks is not seen as a
// run's clearing. On false, what the earlier records did to `run` stays.
bool ReplayBlock(const char* payload, qsizetype size, RecoveredRun& run)
{
    Cursor in(payload, size);
    ReplayState state;
    while (!in.AtEnd()) {
        unsigned char tag;
        // Cannot fail: AtEnd was false just before.
        in.Byte(tag);
        if (!ReplayRecord(tag, in, state, run))
            return false;
    }
    return true;
}

// Looks at the first tag alone and does not check the rest of the record; an empty payload gives
// false.
bool StartsWithRestoreRecord(const char* payload, qsizetype size)
{
    if (size < 1)
        return false;
    const auto tag = static_cast<unsigned char>(payload[0]);
    return tag == RunTag(RunRecord::RestoringFrom) || tag == RunTag(RunRecord::RestoreComplete);
}

}  // namespace rm9::journal
