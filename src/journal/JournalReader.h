#pragma once

#include "journal/JournalFormat.h"

#include <QString>
#include <functional>

namespace rm9::journal {

enum class ReadOutcome {
    Ok,          // read up to the end or up to a torn tail
    CannotOpen,  // missing, unreadable, not a regular file
    Foreign,     // not a journal: wrong header, or a whole block with bad records
    Cancelled,   // the progress callback asked to stop
};

struct JournalRead {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    RecoveredRun run;
    qint64 usedBytes = 0;   // header and whole blocks
    qint64 fileBytes = 0;
    QString errorText;      // the system's words for CannotOpen
    bool TornTail() const { return usedBytes < fileBytes; }
};

// Progress: bytes read so far and the file size; return false to cancel.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads a journal block by block, checking each block's checksum before its
// records are used, and stops at the first block that is cut short or does
// not match its checksum: what comes before it is kept whole.
JournalRead ReadJournal(const QString& path, const ReadProgress& progress = {});

}  // namespace rm9::journal
