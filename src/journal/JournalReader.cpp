/*
 * Rebuilds a RecoveredRun from a journal file. ReadJournal checks the header, then takes one block
 * at a time through length, checksum and ReplayBlock, adding to usedBytes only after a block has
 * been applied. A block cut short or failing its checksum ends the loop with outcome Ok, and the
 * gap between usedBytes and fileBytes is what TornTail reports.
 */
#include "journal/JournalReader.h"

#include "journal/Crc32.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace rm9::journal {
namespace {

quint32 Le32(const char* p)
{
    // Unsigned bytes keep a value such as 0xFF from being sign-extended into the higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

qint64 Le64(const char* p)
{
    return static_cast<qint64>(quint64(Le32(p)) | quint64(Le32(p + 4)) << 32);
}

// Reads as much of `n` bytes as the file still has.
qint64 ReadUpTo(QFile& file, char* to, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = file.read(to + got, n - got);
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

}  // namespace

JournalRead ReadJournal(const QString& path, const ReadProgress& progress)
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
    result.fileBytes = file.size();

    char header[kHeaderSize];
    // The short-read test comes first so that the other tests see a filled header; a file under 28
    // bytes thus counts as Foreign.
    if (ReadUpTo(file, header, kHeaderSize) != kHeaderSize || std::memcmp(header, kMagic, 8) != 0
        || Le32(header + 24) != Crc32(header, 24) || Le32(header + 8) != kVersion) {
        result.outcome = ReadOutcome::Foreign;
        return result;
    }
    result.run.createdWallMs = Le64(header + 16);
    result.usedBytes = kHeaderSize;
    result.outcome = ReadOutcome::Ok;

    QByteArray payload;
    qint64 sinceProgress = 0;
    for (;;) {
        char blockHeader[kBlockHeaderSize];
        if (ReadUpTo(file, blockHeader, kBlockHeaderSize) != kBlockHeaderSize)
            break;
        const quint32 n = Le32(blockHeader);
        // Tested before the resize, so a garbage length cannot ask for a huge buffer.
        if (n > kMaxBlockPayload || n > result.fileBytes - result.usedBytes - kBlockHeaderSize)
            break;  // a length the file cannot hold: torn
        payload.resize(n);
        if (ReadUpTo(file, payload.data(), n) != n)
            break;
        if (Crc32(payload.constData(), n, Crc32(blockHeader, 4)) != Le32(blockHeader + 4))
            break;
        // On failure the run already holds the earlier blocks and perhaps some records of this
        // one.
        if (!ReplayBlock(payload.constData(), n, result.run)) {
            // A block that checks but does not parse was not written by this program.
            result.outcome = ReadOutcome::Foreign;
            return result;
        }
        result.usedBytes += kBlockHeaderSize + n;
        sinceProgress += kBlockHeaderSize + n;
        // Called at most once per MiB of blocks, so a smaller journal gives no call; a cancelled
        // read keeps the blocks applied so far.
        if (progress && sinceProgress >= (1 << 20)) {
            sinceProgress = 0;
            if (!progress(result.usedBytes, result.fileBytes)) {
                result.outcome = ReadOutcome::Cancelled;
                return result;
            }
        }
    }
    return result;
}

}  // namespace rm9::journal
