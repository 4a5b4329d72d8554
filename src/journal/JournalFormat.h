#pragma once

#include "channels/ChannelPanel.h"
#include "channels/Series.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <vector>

namespace rm9::journal {

// The crash journal: an append-only file from which the channels are put back
// as they were after a crash or a power cut.
//
// File header, 28 bytes, little-endian:
//   0   8  magic "RM9-JRNL"
//   8   4  format version (3; versions 1 and 2 are still read)
//   12  4  zero
//   16  8  wall-clock time the journal was created, ms since 1970 UTC
//   24  4  CRC-32 of bytes 0..23
// then blocks, each written whole with one write():
//   0   4  block marker "RMjb" (from version 2: lets a reader find the next
//          block after damage without trying every byte)
//   4   4  payload length n (at most kMaxBlockPayload)
//   8   4  CRC-32 of the length bytes and the payload
//   12  n  records
// Version 1 blocks are the same without the marker (8-byte block header).
// A block whose length or checksum does not hold is passed over: the reader
// searches on for the next block that checks (see JournalReader.h).
//
// Records (channel c = k - 1 in the low three bits of the tag; the tags are
// named in journal/RecordTags.h):
//   1xyz0ccc  point: X then Y. x = 0: X = ms / 1000 with ms carried as a
//             zigzag varint difference from the block's previous point (0 at
//             block start); x = 1: X as a float64. y = 0: Y as a float32 that
//             widens to it exactly; y = 1: Y as a float64. z is zero.
//             A measurement at line rate takes 6 bytes: tag, one varint byte,
//             float32.
//   00001ccc  channel cleared: wall-clock ms (int64). Channels 1 to 8 cleared
//             by records one right after another are a run's clearing, whose
//             time is the run's time origin.
//   00010ccc  Y values set: varint first index, varint count, count float64
//   00011ccc  marked: one byte 0/1
//   00100ccc  number label: varint length, UTF-8
//   00101ccc  readout: varint length, UTF-8
//   01000000  recording: one byte 0/1
//   01000001  graph file name and automatic-save text: two (varint length, UTF-8)
//   01000010  synced: varint ms since the journal was created, the wall-clock
//             time of the sync that follows points (version 2; once a sync,
//             so points written after it are at most a second later)
//   01000011  restoring from: varint length, UTF-8 file name of the leftover
//             journal whose run is put back next (version 3; always the first
//             record of its block)
//   01000100  restore complete: one byte of flags (bit 0: the leftover had
//             damage), varint length, UTF-8 file name; written once the
//             restored points are in the file, and made durable before the
//             leftover goes (version 3; first record of its block)
// X and Y come back bit for bit: the writer takes the short forms only when
// they give back the very same bits.
inline constexpr char kMagic[8] = {'R', 'M', '9', '-', 'J', 'R', 'N', 'L'};
inline constexpr quint32 kVersion = 3;
inline constexpr quint32 kOldestVersion = 1;
inline constexpr int kHeaderSize = 28;
inline constexpr char kBlockMarker[4] = {'R', 'M', 'j', 'b'};
inline constexpr int kBlockHeaderSize = 12;
inline constexpr quint32 kMaxBlockPayload = 16u << 20;

// The block header's size in a journal of format `version`.
constexpr int BlockHeaderSize(quint32 version)
{
    return version >= 2 ? 12 : 8;
}

// `version` other than kVersion only for tests and seed files of old journals.
QByteArray HeaderBytes(qint64 createdWallMs, quint32 version = kVersion);
// A payload framed as one block of format `version`.
QByteArray FrameBlock(const char* payload, qsizetype size, quint32 version = kVersion);

// Collects records for the next block.
class RecordEncoder {
public:
    void Point(int channel, double x, double y);
    void Cleared(int channel, qint64 wallMs);
    void YValues(int channel, qsizetype first, const double* ys, qsizetype count);
    void Marked(int channel, bool marked);
    void NumberLabel(int channel, const QString& text);
    void Readout(int channel, const QString& text);
    void Recording(bool on);
    void AutoSave(const QString& graphFileName, const QString& autoSaveText);
    void WrittenAt(qint64 msSinceCreated);
    void RestoringFrom(const QString& journalName);
    void RestoreComplete(const QString& journalName, bool sourceDamaged);
    bool HasPoints() const { return hasPoints_; }

    qsizetype Size() const { return static_cast<qsizetype>(bytes_.size()); }
    bool IsEmpty() const { return bytes_.empty(); }
    // The pending records framed as one block (of format `version`: other
    // than kVersion only for tests); the encoder starts a new block.
    QByteArray TakeBlock(quint32 version = kVersion);

private:
    void Text(unsigned char tag, const QString& text);
    std::vector<unsigned char> bytes_;
    qint64 lastMs_ = 0;
    bool hasPoints_ = false;
};

// One channel as the journal puts it back.
struct RecoveredChannel {
    std::vector<channels::Point> points;  // in series order
    bool marked = false;
    QString numberLabel;  // empty: never written
    QString readout;
    // The points count from the run's clearing at RecoveredRun::timeOriginWallMs
    // (false: they were loaded or put back from another journal since).
    bool clocked = false;
};

// Everything a journal holds at its last whole block.
struct RecoveredRun {
    std::array<RecoveredChannel, channels::kChannelCount> channels;
    qint64 createdWallMs = 0;
    qint64 lastClearingWallMs = 0;  // of any channel; 0: never cleared
    qint64 timeOriginWallMs = 0;    // the last run's clearing (all channels); 0: none
    qint64 lastPointWallMs = 0;     // the last time record after points; 0: none (version 1)
    bool recording = false;
    QString graphFileName;
    QString autoSaveText;  // not empty: the automatic save was armed
    // The last restore of a leftover journal into this one (file name; empty:
    // none), and whether its points were all written and made durable.
    QString restoringFrom;
    bool restoreComplete = false;
    bool restoredSourceDamaged = false;
    qint64 PointCount() const;
};

// Applies the records of one block's payload to `run`. False when a record is
// malformed (the rest of the payload is then not applied).
bool ReplayBlock(const char* payload, qsizetype size, RecoveredRun& run);

// The block's payload starts with a restore record (restoring from, restore
// complete): the blocks a quick look for restores replays.
bool StartsWithRestoreRecord(const char* payload, qsizetype size);

}  // namespace rm9::journal
