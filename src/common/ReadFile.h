#pragma once

// Opening a file the user named for reading, safely: only a regular file is
// opened. The system calls are in ReadFilePosix.cpp / ReadFileWindows.cpp.

#include <QString>

class QFile;

namespace rm9 {

// Opens `path` for reading only when it is a regular file (after following
// symbolic links). A FIFO, a pipe, a device (on Windows also a device name
// such as NUL, CON or COM1 in any folder) or a folder is refused before
// anything could block, and `file` stays closed. Returns whether `file` is open.
bool OpenRegularFileForReading(QFile& file, const QString& path);

}  // namespace rm9
