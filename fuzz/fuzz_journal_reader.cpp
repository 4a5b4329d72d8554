// The crash-journal reader on any bytes. The first byte picks the form:
// even: the rest is a journal file as it is (damage, torn tails, old
// versions); odd: the rest is cut into payloads (each led by a length byte)
// that are framed as blocks with valid checksums, so the record replay sees
// any records. Every read stays within what the file holds, finds no damage
// in a journal of whole blocks, and a journal read from a file (one input in
// 32) reads as it does from memory. The quick look for restore records (the
// start-up's first pass) accepts every journal the whole read accepts.

#include "FuzzSupport.h"
#include "journal/JournalReader.h"

#include <algorithm>

using namespace rm9;

namespace {

QByteArray FramedJournal(const char* p, qsizetype n)
{
    QByteArray journal = journal::HeaderBytes(0);
    while (n > 0) {
        const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(*p), n - 1);
        journal += journal::FrameBlock(p + 1, length);
        p += 1 + length;
        n -= 1 + length;
    }
    return journal;
}

void CheckBounds(const journal::JournalRead& read)
{
    if (read.outcome != journal::ReadOutcome::Ok)
        return;
    RM9_FUZZ_CHECK(read.usedBytes >= journal::kHeaderSize);
    RM9_FUZZ_CHECK(read.damagedBytes >= 0 && read.usedBytes + read.damagedBytes <= read.fileBytes);
    RM9_FUZZ_CHECK(read.Damaged() == (read.damagedStretches > 0));
    // Each point takes at least six bytes of a whole block.
    RM9_FUZZ_CHECK(read.run.PointCount() * 6 <= read.usedBytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* rest = reinterpret_cast<const char*>(data) + 1;
    const auto restSize = static_cast<qsizetype>(size - 1);
    const bool framed = (data[0] & 1) != 0;
    const QByteArray bytes = framed ? FramedJournal(rest, restSize) : QByteArray(rest, restSize);

    const journal::JournalRead read = journal::ReadJournalBytes(bytes.constData(), bytes.size());
    CheckBounds(read);
    if (framed) {
        RM9_FUZZ_CHECK(read.outcome == journal::ReadOutcome::Ok || read.outcome == journal::ReadOutcome::Foreign);
        if (read.outcome == journal::ReadOutcome::Ok)
            RM9_FUZZ_CHECK(!read.Damaged() && read.usedBytes == bytes.size());
    }

    const journal::JournalRead quick =
        journal::ReadJournalBytes(bytes.constData(), bytes.size(), {}, journal::ReadDepth::RestoreRecords);
    if (read.outcome == journal::ReadOutcome::Ok)
        RM9_FUZZ_CHECK(quick.outcome == journal::ReadOutcome::Ok && quick.usedBytes <= read.usedBytes);

    static unsigned runs = 0;
    if (runs++ % 32 != 0)
        return 0;
    static const QString path = fuzz::ScratchPath(QStringLiteral("journal.rm9j"));
    fuzz::PutFile(path, bytes);
    const journal::JournalRead fromFile = journal::ReadJournal(path);
    RM9_FUZZ_CHECK(fromFile.outcome == read.outcome);
    RM9_FUZZ_CHECK(fromFile.usedBytes == read.usedBytes && fromFile.damagedBytes == read.damagedBytes);
    RM9_FUZZ_CHECK(fromFile.run.PointCount() == read.run.PointCount());
    return 0;
}
