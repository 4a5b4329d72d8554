#pragma once

#include "channels/ChannelPanel.h"
#include "channels/Series.h"
#include "common/SaveFile.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <vector>

namespace rm9::files {

// Binary graph file, little-endian, no header:
//   offset 0          int32    count of points
//   offset 4 + 16 i   float64  X of point i
//   offset 12 + 16 i  float64  Y of point i
// so the file is exactly 4 + 16 * count bytes. Points in the series' order.
QByteArray BinaryGraphBytes(const channels::Series& series);

// Text graph file: per point "X<TAB><blank>Y<CR><LF>", X with 2 decimals and
// Y with 3 in the number text form (FixedText with 10 digits,
// common/NumberBytes.h), no heading, no padding.
QByteArray TextGraphBytes(const channels::Series& series, QChar separator);

// The same two files piece by piece (about a megabyte each), for writing
// millions of points without holding a whole file in memory. The points are
// read as the pieces are taken: the series must not change meanwhile.
ByteSource BinaryGraphSource(const channels::Series& series);
ByteSource TextGraphSource(const channels::Series& series, QChar separator);

// The number of data lines of the combined text file: the largest point count
// among the marked channels, 0 when none is marked.
qsizetype CombinedLineCount(channels::ChannelPanel& channels);

// The same file piece by piece, whole lines of `linesPerPiece` (a few
// megabytes at the default) each, the heading with the first: the bytes of
// CombinedTextBytes, made as they are written. The points are read as the
// pieces are taken: the channels must not change meanwhile.
constexpr qsizetype kCombinedPieceLines = 16384;
ByteSource CombinedTextSource(channels::ChannelPanel& channels, QChar separator,
                              qsizetype linesPerPiece = kCombinedPieceLines);

// Combined text file: the heading "x1", "y1" .. "x8", "y8", each right-aligned
// in 10 characters and joined by TAB and a blank, then CombinedLineCount()
// lines of eight groups "X<TAB><blank>Y<TAB><blank>" (X, Y right-aligned in
// 10), point i of each marked channel that has one, blanks otherwise.
QByteArray CombinedTextBytes(channels::ChannelPanel& channels, QChar separator);

// Reading a binary graph file.
enum class ReadOutcome {
    Ok,
    CannotOpen,   // missing, unreadable, not a regular file (a folder, a FIFO, a device)
    Damaged,      // shorter than 4 bytes, or than the 4 + 16 * count its count needs
    NoMemory,     // well-formed but too large to hold
};

struct GraphFileRead {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    std::vector<channels::Point> points;  // in file order; empty unless Ok
};

// Reads the count and that many points. A count of zero or less reads no
// points; bytes after the counted points are ignored. Its size is checked
// against the count before any memory is taken for points, so a damaged count
// never reserves memory.
GraphFileRead ReadBinaryGraphFile(const QString& path);

// Loading a binary graph file: the same checks, with the points read piece by
// piece straight into `points` (a load's temporary series) and sorted there
// stably by X. `count` is the file's count of points once it is known (also
// for NoMemory, when `points` is left empty, as for every outcome but Ok).
struct GraphFileLoad {
    ReadOutcome outcome = ReadOutcome::CannotOpen;
    qint64 count = 0;
};
GraphFileLoad LoadBinaryGraphFile(const QString& path, channels::PointStore& points);

}  // namespace rm9::files
