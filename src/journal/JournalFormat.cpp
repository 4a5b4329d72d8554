#include "journal/JournalFormat.h"

#include "journal/Crc32.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace rm9::journal {
namespace {

constexpr unsigned char kPointTag = 0x80;
constexpr unsigned char kRawX = 0x40;
constexpr unsigned char kDoubleY = 0x20;
constexpr unsigned char kCleared = 0x08;
constexpr unsigned char kYValues = 0x10;
constexpr unsigned char kMarked = 0x18;
constexpr unsigned char kLabel = 0x20;
constexpr unsigned char kReadout = 0x28;
constexpr unsigned char kRecording = 0x40;
constexpr unsigned char kAutoSave = 0x41;
constexpr unsigned char kWrittenAt = 0x42;
constexpr unsigned char kRestoringFrom = 0x43;
constexpr unsigned char kRestoreComplete = 0x44;

template <typename T>
void PutLe(std::vector<unsigned char>& out, T value)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(b, b + sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

template <typename T>
unsigned char* PutLeAt(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(at, at + sizeof(T));
    return at + sizeof(T);
}

void PutVarint(std::vector<unsigned char>& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
}

quint64 ZigZag(qint64 v)
{
    return (static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63);
}

qint64 UnZigZag(quint64 v)
{
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

// X = ms / 1000 exactly as the dispatch computes it, bit for bit.
bool WholeMs(double x, qint64& ms)
{
    if (!std::isfinite(x) || std::fabs(x) > 9.0e12)
        return false;
    ms = std::llround(x * 1000.0);
    return std::bit_cast<quint64>(static_cast<double>(ms) / 1000.0) == std::bit_cast<quint64>(x);
}

bool ExactFloat(double y, float& f)
{
    if (std::isfinite(y) && std::fabs(y) > std::numeric_limits<float>::max())
        return false;
    f = static_cast<float>(y);
    return std::bit_cast<quint64>(static_cast<double>(f)) == std::bit_cast<quint64>(y);
}

void PutLe32(char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

// Reads records of one payload; every read is checked against its end.
class Cursor {
public:
    Cursor(const char* p, qsizetype n) : p_(reinterpret_cast<const unsigned char*>(p)), end_(p_ + n) {}
    bool AtEnd() const { return p_ == end_; }
    bool Byte(unsigned char& b)
    {
        if (p_ == end_)
            return false;
        b = *p_++;
        return true;
    }
    template <typename T>
    bool Le(T& v)
    {
        if (end_ - p_ < static_cast<qsizetype>(sizeof(T)))
            return false;
        unsigned char b[sizeof(T)];
        std::memcpy(b, p_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(b, b + sizeof(T));
        std::memcpy(&v, b, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    bool Varint(quint64& v)
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            unsigned char b;
            if (!Byte(b))
                return false;
            v |= static_cast<quint64>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Text(QString& s)
    {
        quint64 n;
        if (!Varint(n) || n > static_cast<quint64>(end_ - p_))
            return false;
        s = QString::fromUtf8(reinterpret_cast<const char*>(p_), static_cast<qsizetype>(n));
        p_ += n;
        return true;
    }
    qsizetype Left() const { return end_ - p_; }

private:
    const unsigned char* p_;
    const unsigned char* end_;
};

// The series' rule for a new point: after every point whose X is less than or
// equal; NaN X after every number.
bool XLess(const channels::Point& a, const channels::Point& b)
{
    const bool aNan = std::isnan(a.x);
    const bool bNan = std::isnan(b.x);
    if (aNan || bNan)
        return !aNan && bNan;
    return a.x < b.x;
}

void Append(std::vector<channels::Point>& points, channels::Point p)
{
    if (points.empty() || !XLess(p, points.back())) {
        points.push_back(p);
        return;
    }
    points.insert(std::upper_bound(points.begin(), points.end(), p, XLess), p);
}

}  // namespace

QByteArray HeaderBytes(qint64 createdWallMs, quint32 version)
{
    std::vector<unsigned char> h(kMagic, kMagic + 8);
    PutLe<quint32>(h, version);
    PutLe<quint32>(h, 0);
    PutLe<qint64>(h, createdWallMs);
    PutLe<quint32>(h, Crc32(h.data(), static_cast<qsizetype>(h.size())));
    return QByteArray(reinterpret_cast<const char*>(h.data()), static_cast<qsizetype>(h.size()));
}

void RecordEncoder::Point(int channel, double x, double y)
{
    // Written through a pointer into room for the longest form (tag, a
    // ten-byte varint or float64, float64): this runs for every measurement.
    const size_t at = bytes_.size();
    bytes_.resize(at + 19);
    unsigned char* const start = bytes_.data() + at;
    unsigned char* p = start + 1;
    unsigned char tag = kPointTag | static_cast<unsigned char>(channel - 1);
    qint64 ms;
    if (WholeMs(x, ms)) {
        quint64 v = ZigZag(ms - lastMs_);
        lastMs_ = ms;
        while (v >= 0x80) {
            *p++ = static_cast<unsigned char>(v | 0x80);
            v >>= 7;
        }
        *p++ = static_cast<unsigned char>(v);
    } else {
        tag |= kRawX;
        p = PutLeAt(p, x);
    }
    float f;
    if (ExactFloat(y, f)) {
        p = PutLeAt(p, f);
    } else {
        tag |= kDoubleY;
        p = PutLeAt(p, y);
    }
    *start = tag;
    bytes_.resize(static_cast<size_t>(p - bytes_.data()));
    hasPoints_ = true;
}

void RecordEncoder::Cleared(int channel, qint64 wallMs)
{
    bytes_.push_back(kCleared | static_cast<unsigned char>(channel - 1));
    PutLe<qint64>(bytes_, wallMs);
}

void RecordEncoder::YValues(int channel, qsizetype first, const double* ys, qsizetype count)
{
    bytes_.push_back(kYValues | static_cast<unsigned char>(channel - 1));
    PutVarint(bytes_, static_cast<quint64>(first));
    PutVarint(bytes_, static_cast<quint64>(count));
    for (qsizetype i = 0; i < count; ++i)
        PutLe<double>(bytes_, ys[i]);
}

void RecordEncoder::Marked(int channel, bool marked)
{
    bytes_.push_back(kMarked | static_cast<unsigned char>(channel - 1));
    bytes_.push_back(marked ? 1 : 0);
}

void RecordEncoder::Text(unsigned char tag, const QString& text)
{
    bytes_.push_back(tag);
    const QByteArray utf8 = text.toUtf8();
    PutVarint(bytes_, static_cast<quint64>(utf8.size()));
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
}

void RecordEncoder::NumberLabel(int channel, const QString& text)
{
    Text(kLabel | static_cast<unsigned char>(channel - 1), text);
}

void RecordEncoder::Readout(int channel, const QString& text)
{
    Text(kReadout | static_cast<unsigned char>(channel - 1), text);
}

void RecordEncoder::Recording(bool on)
{
    bytes_.push_back(kRecording);
    bytes_.push_back(on ? 1 : 0);
}

void RecordEncoder::AutoSave(const QString& graphFileName, const QString& autoSaveText)
{
    bytes_.push_back(kAutoSave);
    for (const QString* s : {&graphFileName, &autoSaveText}) {
        const QByteArray utf8 = s->toUtf8();
        PutVarint(bytes_, static_cast<quint64>(utf8.size()));
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    }
}

void RecordEncoder::WrittenAt(qint64 msSinceCreated)
{
    bytes_.push_back(kWrittenAt);
    PutVarint(bytes_, ZigZag(msSinceCreated));  // negative when the clock was set back
}

void RecordEncoder::RestoringFrom(const QString& journalName)
{
    Text(kRestoringFrom, journalName);
}

void RecordEncoder::RestoreComplete(const QString& journalName, bool sourceDamaged)
{
    bytes_.push_back(kRestoreComplete);
    bytes_.push_back(sourceDamaged ? 1 : 0);
    const QByteArray utf8 = journalName.toUtf8();
    PutVarint(bytes_, static_cast<quint64>(utf8.size()));
    bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
}

QByteArray FrameBlock(const char* payload, qsizetype size, quint32 version)
{
    const int headerSize = BlockHeaderSize(version);
    QByteArray block(headerSize + size, Qt::Uninitialized);
    char* const length = block.data() + headerSize - 8;
    if (version >= 2)
        std::memcpy(block.data(), kBlockMarker, sizeof kBlockMarker);
    PutLe32(length, static_cast<quint32>(size));
    if (size > 0)
        std::memcpy(block.data() + headerSize, payload, static_cast<size_t>(size));
    quint32 crc = Crc32(length, 4);
    crc = Crc32(block.constData() + headerSize, size, crc);
    PutLe32(length + 4, crc);
    return block;
}

QByteArray RecordEncoder::TakeBlock(quint32 version)
{
    QByteArray block = FrameBlock(reinterpret_cast<const char*>(bytes_.data()), static_cast<qsizetype>(bytes_.size()),
                                  version);
    bytes_.clear();
    lastMs_ = 0;
    hasPoints_ = false;
    return block;
}

qint64 RecoveredRun::PointCount() const
{
    qint64 n = 0;
    for (const RecoveredChannel& c : channels)
        n += static_cast<qint64>(c.points.size());
    return n;
}

bool ReplayBlock(const char* payload, qsizetype size, RecoveredRun& run)
{
    Cursor in(payload, size);
    qint64 lastMs = 0;
    while (!in.AtEnd()) {
        unsigned char tag;
        in.Byte(tag);
        RecoveredChannel& ch = run.channels[tag & 0x07];
        if (tag & kPointTag) {
            if (tag & 0x18)
                return false;
            channels::Point p;
            if (tag & kRawX) {
                if (!in.Le(p.x))
                    return false;
            } else {
                quint64 z;
                if (!in.Varint(z))
                    return false;
                // Wraps as the writer's difference did (unsigned: a crafted
                // block must not reach signed overflow).
                lastMs = static_cast<qint64>(static_cast<quint64>(lastMs) + static_cast<quint64>(UnZigZag(z)));
                p.x = static_cast<double>(lastMs) / 1000.0;
            }
            if (tag & kDoubleY) {
                if (!in.Le(p.y))
                    return false;
            } else {
                float f;
                if (!in.Le(f))
                    return false;
                p.y = f;
            }
            Append(ch.points, p);
            continue;
        }
        switch (tag & 0xF8) {
        case kCleared: {
            qint64 wall;
            if (!in.Le(wall))
                return false;
            ch.points.clear();
            run.lastClearingWallMs = wall;
            break;
        }
        case kYValues: {
            quint64 first, count;
            if (!in.Varint(first) || !in.Varint(count) || count > static_cast<quint64>(in.Left() / 8))
                return false;
            for (quint64 i = 0; i < count; ++i) {
                double y = 0;  // always read: the count was checked against the bytes left
                in.Le(y);
                if (first + i < ch.points.size())
                    ch.points[first + i].y = y;
            }
            break;
        }
        case kMarked: {
            unsigned char b;
            if (!in.Byte(b) || b > 1)
                return false;
            ch.marked = b == 1;
            break;
        }
        case kLabel:
            if (!in.Text(ch.numberLabel))
                return false;
            break;
        case kReadout:
            if (!in.Text(ch.readout))
                return false;
            break;
        case 0x40:
            if (tag == kRecording) {
                unsigned char b;
                if (!in.Byte(b) || b > 1)
                    return false;
                run.recording = b == 1;
            } else if (tag == kAutoSave) {
                if (!in.Text(run.graphFileName) || !in.Text(run.autoSaveText))
                    return false;
            } else if (tag == kWrittenAt) {
                quint64 z;
                if (!in.Varint(z))
                    return false;
                // Unsigned: a crafted record must not reach signed overflow.
                run.lastPointWallMs = static_cast<qint64>(static_cast<quint64>(run.createdWallMs)
                                                          + static_cast<quint64>(UnZigZag(z)));
            } else if (tag == kRestoringFrom) {
                if (!in.Text(run.restoringFrom))
                    return false;
                run.restoreComplete = false;
                run.restoredSourceDamaged = false;
            } else if (tag == kRestoreComplete) {
                unsigned char flags;
                QString name;
                if (!in.Byte(flags) || flags > 1 || !in.Text(name))
                    return false;
                // Only the restore that was begun in this journal counts.
                if (name == run.restoringFrom) {
                    run.restoreComplete = true;
                    run.restoredSourceDamaged = flags == 1;
                }
            } else {
                return false;
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

bool StartsWithRestoreRecord(const char* payload, qsizetype size)
{
    if (size < 1)
        return false;
    const auto tag = static_cast<unsigned char>(payload[0]);
    return tag == kRestoringFrom || tag == kRestoreComplete;
}

}  // namespace rm9::journal
