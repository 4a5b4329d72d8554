#pragma once

#include "journal/JournalFormat.h"

#include <QString>
#include <functional>

namespace rm9::journal {

enum class ReadOutcome {
    Ok,          // read up to the end; damage, if any, passed over
    CannotOpen,  // missing, unreadable, not a regular file
    Foreign,     // not a journal: wrong header, or a whole block with bad records
    Cancelled,   // the progress callback asked to stop
};

struct JournalRead {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    RecoveredRun run;
    qint64 usedBytes = 0;     // header and whole blocks
    qint64 fileBytes = 0;
    qint64 damagedBytes = 0;  // passed over: blocks that fail their checksum, garbage
    int damagedStretches = 0; // runs of damaged bytes
    QString errorText;        // the system's words for CannotOpen
    // Something that once held data could not be read: the file must be kept.
    bool Damaged() const { return damagedBytes > 0; }
    // The last block was cut short (a write that never ended): no damage.
    bool TornTail() const { return usedBytes + damagedBytes < fileBytes; }
};

// Progress: bytes read so far and the file size; return false to cancel.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

enum class ReadDepth {
    Whole,           // every record
    RestoreRecords,  // only the restore records (run.restoringFrom, restoreComplete):
                     // every block is still checked, no point is kept
};

// Reads a journal block by block, checking each block's checksum before its
// records are used. After a block that is cut or fails its checksum it
// searches on for the next block that checks and goes on from there, so every
// whole block is recovered; what was passed over is counted as damage, except
// a tail that is only a block cut short by the end of the file or zeros (a
// write or a file extension that never reached the disk). The checksums and
// the points of a large journal are worked through on several threads; the
// result is that of reading the blocks one by one.
JournalRead ReadJournal(const QString& path, const ReadProgress& progress = {}, ReadDepth depth = ReadDepth::Whole);

// The same for a journal's bytes in memory.
JournalRead ReadJournalBytes(const char* data, qint64 size, const ReadProgress& progress = {},
                             ReadDepth depth = ReadDepth::Whole);

}  // namespace rm9::journal
