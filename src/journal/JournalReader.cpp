// Reading a crash journal: blocks checked one by one, damage passed over.
#include "journal/JournalReader.h"

#include "journal/Crc32.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>

namespace rm9::journal {
namespace {

quint32 Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

qint64 Le64(const char* p)
{
    return static_cast<qint64>(quint64(Le32(p)) | quint64(Le32(p + 4)) << 32);
}

// The blocks of one journal's bytes.
class BlockScanner {
public:
    BlockScanner(const char* data, qint64 size, quint32 version)
        : data_(data), size_(size), version_(version), headerSize_(BlockHeaderSize(version))
    {
    }

    // The payload length of a plausible block header at `at` whose length
    // fits in the file; -1 when there is none.
    qint64 PlausibleLength(qint64 at) const
    {
        if (size_ - at < headerSize_)
            return -1;
        if (version_ >= 2 && std::memcmp(data_ + at, kBlockMarker, sizeof kBlockMarker) != 0)
            return -1;
        const quint32 n = Le32(LengthAt(at));
        if (n > kMaxBlockPayload || n > size_ - at - headerSize_)
            return -1;
        return n;
    }

    // The payload length of a whole block at `at` (its checksum holds), else -1.
    qint64 BlockAt(qint64 at) const
    {
        const qint64 n = PlausibleLength(at);
        if (n < 0)
            return -1;
        const char* length = LengthAt(at);
        return Crc32(data_ + at + headerSize_, n, Crc32(length, 4)) == Le32(length + 4) ? n : -1;
    }

    // The first whole block after `from`, or size_ when there is none.
    qint64 NextBlock(qint64 from) const
    {
        for (qint64 at = from + 1; at + headerSize_ <= size_; ++at) {
            if (version_ >= 2) {
                const char* hit = FindMarker(at);
                if (!hit)
                    break;
                at = hit - data_;
            } else if (!ChainsOn(at)) {
                continue;  // cheap test first: an old block header has no marker
            }
            if (BlockAt(at) >= 0)
                return at;
        }
        return size_;
    }

    // The bytes from `at` to the end are what a cut write leaves: a block
    // header that is incomplete or claims more than the file holds, or zeros.
    bool TornTail(qint64 at) const
    {
        if (std::all_of(data_ + at, data_ + size_, [](char c) { return c == 0; }))
            return true;
        if (size_ - at < headerSize_) {
            const auto compared = static_cast<size_t>(std::min<qint64>(size_ - at, sizeof kBlockMarker));
            return version_ < 2 || std::memcmp(data_ + at, kBlockMarker, compared) == 0;
        }
        if (version_ >= 2 && std::memcmp(data_ + at, kBlockMarker, sizeof kBlockMarker) != 0)
            return false;
        const quint32 n = Le32(LengthAt(at));
        return n <= kMaxBlockPayload && n > size_ - at - headerSize_;
    }

    int HeaderSize() const { return headerSize_; }

private:
    const char* LengthAt(qint64 at) const { return data_ + at + headerSize_ - 8; }

    const char* FindMarker(qint64 from) const
    {
        const char* const end = data_ + size_;
        const char* hit = std::search(data_ + from, end, std::begin(kBlockMarker), std::end(kBlockMarker));
        return hit == end ? nullptr : hit;
    }

    // Version 1: a candidate's block ends at the end of the file or where
    // another plausible block header starts (spares a checksum per byte).
    bool ChainsOn(qint64 at) const
    {
        const qint64 n = PlausibleLength(at);
        if (n < 0)
            return false;
        const qint64 next = at + headerSize_ + n;
        return next == size_ || PlausibleLength(next) >= 0 || TornTail(next);
    }

    const char* data_;
    qint64 size_;
    quint32 version_;
    int headerSize_;
};

bool ReadHeader(const char* data, qint64 size, JournalRead& result, quint32& version)
{
    if (size < kHeaderSize || std::memcmp(data, kMagic, 8) != 0 || Le32(data + 24) != Crc32(data, 24))
        return false;
    version = Le32(data + 8);
    if (version < kOldestVersion || version > kVersion)
        return false;
    result.run.createdWallMs = Le64(data + 16);
    return true;
}

}  // namespace

JournalRead ReadJournalBytes(const char* data, qint64 size, const ReadProgress& progress, ReadDepth depth)
{
    JournalRead result;
    result.fileBytes = size;
    quint32 version = 0;
    if (!ReadHeader(data, size, result, version)) {
        result.outcome = ReadOutcome::Foreign;
        return result;
    }
    result.usedBytes = kHeaderSize;
    result.outcome = ReadOutcome::Ok;
    const bool restoreRecordsOnly = depth == ReadDepth::RestoreRecords;
    if (restoreRecordsOnly && version < 3)
        return result;  // written before restores were recorded

    const BlockScanner blocks(data, size, version);
    qint64 at = kHeaderSize;
    qint64 lastProgress = at;
    while (at < size) {
        if (progress && at - lastProgress >= (1 << 20)) {
            lastProgress = at;
            if (!progress(at, size)) {
                result.outcome = ReadOutcome::Cancelled;
                return result;
            }
        }
        const qint64 n = blocks.BlockAt(at);
        if (n < 0) {
            const qint64 next = blocks.NextBlock(at);
            if (next == size && blocks.TornTail(at))
                break;
            result.damagedBytes += next - at;
            ++result.damagedStretches;
            at = next;
            continue;
        }
        const char* const payload = data + at + blocks.HeaderSize();
        if ((!restoreRecordsOnly || StartsWithRestoreRecord(payload, n)) && !ReplayBlock(payload, n, result.run)) {
            // A block that checks but does not parse was not written by this program.
            result.outcome = ReadOutcome::Foreign;
            return result;
        }
        at += blocks.HeaderSize() + n;
        result.usedBytes += blocks.HeaderSize() + n;
    }
    return result;
}

JournalRead ReadJournal(const QString& path, const ReadProgress& progress, ReadDepth depth)
{
    JournalRead result;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile()) {
        result.errorText = QStringLiteral("не файл");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.errorText = file.errorString();
        return result;
    }
    const qint64 size = file.size();
    // Mapped: the search after damage looks ahead, and a journal of hundreds
    // of megabytes is not copied. Read whole where mapping is refused.
    if (size > 0) {
        if (const uchar* mapped = file.map(0, size)) {
            result = ReadJournalBytes(reinterpret_cast<const char*>(mapped), size, progress, depth);
            file.unmap(const_cast<uchar*>(mapped));
            return result;
        }
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != size && file.error() != QFileDevice::NoError) {
        result.errorText = file.errorString();
        return result;
    }
    return ReadJournalBytes(bytes.constData(), bytes.size(), progress, depth);
}

}  // namespace rm9::journal
