#pragma once

// The system-specific half of SaveFile.cpp: SaveFilePosix.cpp or
// SaveFileWindows.cpp, chosen by the build. Internal to rm9_common.

#include "common/SaveFile.h"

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

}  // namespace rm9::save_file
