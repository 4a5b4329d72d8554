// Reading a crash journal: blocks checked one by one in file order, damage
// passed over; the checking and decoding of the blocks ahead is spread over
// threads (BlockPrefetch.h).
#include "journal/JournalReader.h"

#include "journal/BlockPrefetch.h"
#include "journal/BlockScanner.h"
#include "journal/Crc32.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <functional>

namespace rm9::journal {
namespace {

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
    BlockPrefetch ahead(blocks, data, !restoreRecordsOnly);
    std::vector<WholeBlock> whole;  // a whole read: put back once all are known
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
        const qint64 n = ahead.BlockAt(at);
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
        bool parsed = true;
        if (restoreRecordsOnly) {
            parsed = !StartsWithRestoreRecord(payload, n) || ReplayBlock(payload, n, result.run);
        } else {
            whole.push_back({payload, n, ahead.TakeSummary()});
            parsed = whole.back().summary.parsed;
        }
        if (!parsed) {
            // A block that checks but does not parse was not written by this
            // program: the run as far as it goes, as a record by record replay
            // leaves it.
            for (const WholeBlock& b : whole)
                ReplayBlock(b.payload, b.size, result.run);
            result.outcome = ReadOutcome::Foreign;
            return result;
        }
        at += blocks.HeaderSize() + n;
        result.usedBytes += blocks.HeaderSize() + n;
    }
    PlaceBlocks(whole, result.run);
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
