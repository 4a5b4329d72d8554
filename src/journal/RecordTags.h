#pragma once

// The first byte of each journal record, by name (the layout is in
// JournalFormat.h). Internal to rm9_journal.
//
// Three families share the byte and are told apart before any value is
// compared, so a point's flag bits never meet a record kind of equal value
// (a point's float64 Y bit and the number label are both 0x20):
//   1xyz0ccc  a point, with its flags          (point_tag)
//   0kkkkccc  a channel record, kind k 1 .. 5  (ChannelRecord)
//   01000nnn  a run record                     (RunRecord)

namespace rm9::journal {

namespace point_tag {
inline constexpr unsigned char kPoint = 0x80;     // set in every point record
inline constexpr unsigned char kRawX = 0x40;      // X as float64, not as milliseconds
inline constexpr unsigned char kDoubleY = 0x20;   // Y as float64, not as float32
inline constexpr unsigned char kReserved = 0x18;  // zero in every point record
}  // namespace point_tag

// The channel k - 1 in the low three bits of point and channel records.
inline constexpr unsigned char kChannelBits = 0x07;

enum class ChannelRecord : unsigned char {
    Cleared = 0x08,
    YValues = 0x10,
    Marked = 0x18,
    NumberLabel = 0x20,
    Readout = 0x28,
};

// What is left of a tag without its channel bits: a channel record's kind, or
// kRunRecords for every run record.
inline constexpr unsigned char kKindBits = 0xF8;
inline constexpr unsigned char kRunRecords = 0x40;

enum class RunRecord : unsigned char {
    Recording = 0x40,
    AutoSave = 0x41,
    WrittenAt = 0x42,
    RestoringFrom = 0x43,
    RestoreComplete = 0x44,
};

inline unsigned char ChannelTag(ChannelRecord kind, int channel)
{
    return static_cast<unsigned char>(static_cast<unsigned char>(kind) | (channel - 1));
}

inline unsigned char RunTag(RunRecord kind)
{
    return static_cast<unsigned char>(kind);
}

}  // namespace rm9::journal
