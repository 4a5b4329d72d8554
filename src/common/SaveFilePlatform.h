#pragma once

// The system-specific half of SaveFile.cpp: SaveFilePosix.cpp or
// SaveFileWindows.cpp, chosen by the build. Internal to rm9_common.

#include "common/SaveFile.h"

#include <QByteArray>
#include <QString>

namespace rm9::save_file {

// ".rm9.<pid>.<8 hex digits>.tmp": at most 29 characters, whatever the target.
QString TempFileName();

// Whether the process of this id certainly no longer runs. A process this
// one may not look at counts as running.
bool ProcessHasEnded(qint64 pid);

// Writes the whole content of `target` (an absolute path that is no symbolic
// link: the end of the chain, which need not exist yet) so that a failure
// leaves the former file whole. Empty on success, else the system's text.
QString WriteTarget(const QString& target, const ByteSource& source);

// Writes the pieces `source` gives with `writeAll` (the system's error code,
// zero once the whole piece is written) until the source has no more. A
// source that gives up (a cancelled export, no memory) throws: `discard` runs
// first, so that no temporary file stays behind. The first write error, or 0.
template <typename Error, typename WriteAll, typename Discard>
Error WritePieces(const ByteSource& source, WriteAll writeAll, Discard discard)
{
    QByteArray piece;
    for (bool more = true; more;) {
        try {
            more = source(piece);
        } catch (...) {
            discard();
            throw;
        }
        if (const Error error = writeAll(piece))
            return error;
    }
    return Error{};
}

}  // namespace rm9::save_file
