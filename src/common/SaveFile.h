#pragma once

// Writing whole files safely (write-then-rename, below); reading is in
// common/ReadFile.h, Windows-1251 text files in common/TextFileWriter.h.

#include <QByteArray>
#include <QString>

#include <functional>

namespace rm9 {

// Every file the program writes goes to a temporary file beside the target,
// which replaces the target only when all bytes were written and synced: a
// failed or interrupted write leaves the former file whole.
//
// What the user set up is kept:
// - a target without any write permission (a file made read-only, on Windows
//   one with the read-only attribute) is refused, even for a user the system
//   would let write it, with the system's text; nothing is asked of the
//   source then;
// - a symbolic link is written through: its final target gets the bytes, in
//   the target's own folder, and the link stays a link;
// - on POSIX systems the new file keeps the former file's permission bits,
//   and its owner and group where the process may set them; on Windows it
//   keeps the hidden and system attributes, and takes the folder's access
//   rights as any new file does;
// - on POSIX systems a file with more than one hard link is rewritten in
//   place, so that every name still shows the same file. Renaming a new file
//   over it would leave the other names with the old content. The space is
//   reserved before the first byte changes, so a full disk leaves such a file
//   whole; only an interruption in the middle of the write (a kill, a power
//   cut) can leave it part old, part new. (On Windows, where hard links are
//   rare, the named file is replaced and other names keep the old content.)
// Temporary files are named ".rm9.<process id>.<random>.tmp", short whatever
// the target's name; saving into a folder removes the ones left there by
// processes that are no longer running (a save that was killed).
// The system calls are in SaveFilePosix.cpp and SaveFileWindows.cpp.

// Writes `bytes` as the whole content of `path`. Returns an empty text on
// success, otherwise the system's description of the failure.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);

// As WriteWholeFile, but a failure throws IoError naming the file.
void WriteWholeFileOrThrow(const QString& path, const QByteArray& bytes);

// The content of a file made piece by piece, so that a file of hundreds of
// megabytes never lies whole in memory: each call sets `piece` to the next
// bytes (reusing its memory) and returns false with the last piece.
using ByteSource = std::function<bool(QByteArray& piece)>;

// All the bytes of `source` in one array.
QByteArray CollectBytes(const ByteSource& source);

// As WriteWholeFile, with the content taken from `source` and written as it
// comes. Where every byte must be known before the first is written (a
// hard-linked file, rewritten in place after its space is reserved) the
// pieces are collected first. The source is called only once the target was
// found writable.
QString WriteWholeFile(const QString& path, const ByteSource& source);

// The text of an I/O error: the file and the system's description.
QString IoErrorText(const QString& path, const QString& systemText);

// Makes new names and renames in `folder` durable, where the system allows
// it. A failure changes nothing the user could act on and is ignored.
void SyncFolder(const QString& folder);

}  // namespace rm9
