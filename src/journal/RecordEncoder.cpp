// Writing the journal's records (RecordEncoder in JournalFormat.h), with the
// short forms of X and Y taken only when they give back the very same bits.
#include "journal/JournalFormat.h"

#include "journal/RecordBytes.h"
#include "journal/RecordTags.h"

#include <bit>
#include <cmath>
#include <limits>

namespace rm9::journal {
namespace {

// X = ms / 1000 exactly as the dispatch computes it, bit for bit.
bool WholeMs(double x, qint64& ms)
{
    // Up to 9.0e12 s the count stays below 2^53, so it is exact as a double and llround cannot
    // overflow.
    if (!std::isfinite(x) || std::fabs(x) > 9.0e12)
        return false;
    ms = std::llround(x * 1000.0);
    // Comparing bits, not values, also turns away -0.0, which would come back as +0.0. 1.234 gives
    // 1234 and passes; 0.0005 falls between two milliseconds and fails, and `ms` is then of no
    // use.
    return std::bit_cast<quint64>(static_cast<double>(ms) / 1000.0) == std::bit_cast<quint64>(x);
}

bool ExactFloat(double y, float& f)
{
    // Narrowing a finite double beyond float's range is undefined, so it is refused first.
    // Infinities go on to the bit comparison and pass it; 0.5 passes as well, 0.1 does not.
    if (std::isfinite(y) && std::fabs(y) > std::numeric_limits<float>::max())
        return false;
    f = static_cast<float>(y);
    return std::bit_cast<quint64>(static_cast<double>(f)) == std::bit_cast<quint64>(y);
}

}  // namespace

void RecordEncoder::Point(int channel, double x, double y)
{
    // Written through a pointer into room for the longest form (tag, a
    // ten-byte varint or float64, float64): this runs for every measurement.
    const size_t at = bytes_.size();
    bytes_.resize(at + 19);
    unsigned char* const start = bytes_.data() + at;
    unsigned char* p = start + 1;
    // Channels count from 1 here and from 0 in the tag: channel 3 with both short forms is 0x82.
    // The tag is stored last, once X and Y have set their flags.
    unsigned char tag = point_tag::kPoint | static_cast<unsigned char>(channel - 1);
    qint64 ms;
    if (WholeMs(x, ms)) {
        // The difference from the block's previous millisecond X: 1.010 after 1.000 is 10, zigzag
        // 20, a single byte.
        quint64 v = ZigZag(ms - lastMs_);
        lastMs_ = ms;
        while (v >= 0x80) {
            *p++ = static_cast<unsigned char>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<unsigned char>(v);
    } else {
        // lastMs_ stays as it is for a raw X, and ReadPoint leaves its own alone too, so the next
        // difference still fits.
        tag |= point_tag::kRawX;
        p = PutLeAt(p, x);
    }
    float f;
    if (ExactFloat(y, f)) {
        p = PutLeAt(p, f);
    } else {
        tag |= point_tag::kDoubleY;
        p = PutLeAt(p, y);
    }
    *start = tag;
    // Gives back the room the shorter forms did not use.
    bytes_.resize(static_cast<size_t>(p - bytes_.data()));
    hasPoints_ = true;
}

// The millisecond base belongs to the block, not to a channel, so a clearing does not reset it.
void RecordEncoder::Cleared(int channel, qint64 wallMs)
{
    bytes_.push_back(ChannelTag(ChannelRecord::Cleared, channel));
    PutLe<qint64>(bytes_, wallMs);
}

// Values always go out as float64; ReplayYValues relies on eight bytes each to check the count.
void RecordEncoder::YValues(int channel, qsizetype first, const double* ys, qsizetype count)
{
    bytes_.push_back(ChannelTag(ChannelRecord::YValues, channel));
    PutVarint(bytes_, static_cast<quint64>(first));
    PutVarint(bytes_, static_cast<quint64>(count));
    for (qsizetype i = 0; i < count; ++i)
        PutLe<double>(bytes_, ys[i]);
}

void RecordEncoder::Marked(int channel, bool marked)
{
    bytes_.push_back(ChannelTag(ChannelRecord::Marked, channel));
    bytes_.push_back(marked ? 1 : 0);
}

void RecordEncoder::Text(unsigned char tag, const QString& text)
{
    bytes_.push_back(tag);
    PutText(bytes_, text);
}

void RecordEncoder::NumberLabel(int channel, const QString& text)
{
    Text(ChannelTag(ChannelRecord::NumberLabel, channel), text);
}

void RecordEncoder::Readout(int channel, const QString& text)
{
    Text(ChannelTag(ChannelRecord::Readout, channel), text);
}

void RecordEncoder::Recording(bool on)
{
    bytes_.push_back(RunTag(RunRecord::Recording));
    bytes_.push_back(on ? 1 : 0);
}

void RecordEncoder::AutoSave(const QString& graphFileName, const QString& autoSaveText)
{
    bytes_.push_back(RunTag(RunRecord::AutoSave));
    PutText(bytes_, graphFileName);
    PutText(bytes_, autoSaveText);
}

void RecordEncoder::WrittenAt(qint64 msSinceCreated)
{
    bytes_.push_back(RunTag(RunRecord::WrittenAt));
    PutVarint(bytes_, ZigZag(msSinceCreated));  // negative when the clock was set back
}

void RecordEncoder::RestoringFrom(const QString& journalName)
{
    Text(RunTag(RunRecord::RestoringFrom), journalName);
}

void RecordEncoder::RestoreComplete(const QString& journalName, bool sourceDamaged)
{
    // The flag goes before the name, the order in which ReplayRestoreComplete reads them.
    bytes_.push_back(RunTag(RunRecord::RestoreComplete));
    bytes_.push_back(sourceDamaged ? 1 : 0);
    PutText(bytes_, journalName);
}

// Frames the records gathered so far and starts an empty block. lastMs_ goes back to 0 because
// ReplayBlock starts each block from 0; without that, the first millisecond X of the next block
// would be read wrongly. The bytes are cleared only after FrameBlock has read them.
QByteArray RecordEncoder::TakeBlock(quint32 version)
{
    QByteArray block = FrameBlock(reinterpret_cast<const char*>(bytes_.data()), static_cast<qsizetype>(bytes_.size()),
                                  version);
    bytes_.clear();
    lastMs_ = 0;
    hasPoints_ = false;
    return block;
}

}  // namespace rm9::journal
