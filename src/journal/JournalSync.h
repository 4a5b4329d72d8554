#pragma once

// Making the crash journal durable: the system half of Journal.cpp
// (JournalSyncPosix.cpp or JournalSyncWindows.cpp, chosen by the build).

#include <QFile>
#include <QString>

namespace rm9::journal {

// Appends all of `bytes` to the open, unbuffered `file` through its system
// handle. QFile reports a full disk as "Unknown error"; this returns the
// system's own description of a failure, or an empty text on success.
QString WriteToFile(QFile& file, const QByteArray& bytes);

// Puts the bytes written to the open `file` on the disk: fdatasync on Linux,
// fsync on other POSIX systems, FlushFileBuffers on Windows. Returns an empty
// text on success, otherwise the system's description of the failure.
QString SyncFile(QFile& file);

}  // namespace rm9::journal
