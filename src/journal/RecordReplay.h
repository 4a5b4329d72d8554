#pragma once

// One journal record put back (internal to rm9_journal): what ReplayBlock
// does for each record, for readers that take a block apart themselves
// (journal/BlockDecode.h).

#include "journal/JournalFormat.h"
#include "journal/RecordBytes.h"

namespace rm9::journal {

// The X and Y of a point record whose tag was read; `lastMs` is the block's
// previous millisecond X. False when the record is malformed.
bool ReadPoint(unsigned char tag, Cursor& in, qint64& lastMs, channels::Point& p);

// What the replay of one block carries from record to record.
struct ReplayState {
    qint64 lastMs = 0;      // the block's previous millisecond X
    int clearedInARow = 0;  // channels 1, 2, ... cleared by the records just before
};

// Applies the record whose tag was read to `run`. False when it is malformed.
// The clearings of channels 1 to 8 one right after another are a run's
// clearing (RecordingRun::Clear): the channels' points count from it from then
// on, and its time is the run's time origin (not so inside a restore, whose
// clearings are those of the restored channels).
bool ReplayRecord(unsigned char tag, Cursor& in, ReplayState& state, RecoveredRun& run);

}  // namespace rm9::journal
