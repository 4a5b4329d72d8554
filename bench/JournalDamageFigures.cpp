// rm9-journal-damage-figures: what one flipped bit costs in a full-length
// crash journal. Writes a journal with the program's journal writer
// (--points-per-channel P on each of the eight channels, default 7,800,000:
// 62.4 million points), then flips one bit at byte 100, at the middle and at
// --random N random offsets (default 20, --seed), each in the file itself, and
// reads the file back with the real reader as the next start does. For each
// offset prints the points recovered, the points expected (every block but the
// damaged one) and the read time; the bit is flipped back after each read.
// Ends with the count of offsets where recovered == expected and the median
// read time. Usage: rm9-journal-damage-figures [--folder DIR] [options].

#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace rm9;

namespace {

quint32 Le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Where each block starts, and the points in it (the file is whole here).
struct Block {
    qint64 at;
    qint64 points;
};

std::vector<Block> BlocksOf(const uchar* data, qint64 size)
{
    std::vector<Block> blocks;
    for (qint64 at = journal::kHeaderSize; at + journal::kBlockHeaderSize <= size;) {
        const quint32 n = Le32(data + at + 4);
        journal::RecoveredRun run;
        journal::ReplayBlock(reinterpret_cast<const char*>(data + at + journal::kBlockHeaderSize), n, run);
        blocks.push_back({at, run.PointCount()});
        at += journal::kBlockHeaderSize + n;
    }
    return blocks;
}

bool FlipBit(QFile& file, qint64 at)
{
    char byte = 0;
    if (!file.seek(at) || file.read(&byte, 1) != 1)
        return false;
    byte = static_cast<char>(byte ^ 0x10);
    return file.seek(at) && file.write(&byte, 1) == 1 && file.flush();
}

// A crash journal in `folder` of `perChannel` points a channel; its path,
// nothing (the reason on standard error) when it cannot be made.
std::optional<QString> WriteLeftover(const QString& folder, qint64 perChannel)
{
    SystemClock clock;
    QString error;
    std::unique_ptr<journal::Journal> journal = journal::Journal::Create(folder, clock, &error);
    if (!journal) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return std::nullopt;
    }
    // 62 frames a second, as the dispatch stamps them.
    for (qint64 i = 0; i < perChannel; ++i)
        for (int k = 1; k <= channels::kChannelCount; ++k)
            journal->Point(k, static_cast<double>((i * 8 + k) * 1000 / 62) / 1000.0,
                           static_cast<float>(std::sin(static_cast<double>(i) * 1e-3) * 100.0 + k));
    journal->Sync();
    return journal->Path();
}  // no CloseAndRemove: left as a crash leaves it

// The blocks of the whole `file` of `size` bytes; false when it cannot be mapped.
bool ReadBlocks(QFile& file, qint64 size, std::vector<Block>& blocks)
{
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    blocks = BlocksOf(mapped, size);
    file.unmap(const_cast<uchar*>(mapped));
    return true;
}

// Byte 100, the middle and `randomCount` random offsets past the header.
std::vector<qint64> OffsetsToFlip(qint64 size, int randomCount, quint32 seed)
{
    std::vector<qint64> offsets{100, size / 2};
    QRandomGenerator random(seed);
    for (int i = 0; i < randomCount; ++i)
        offsets.push_back(journal::kHeaderSize + static_cast<qint64>(random.bounded(static_cast<double>(size - journal::kHeaderSize))));
    return offsets;
}

// One bit flipped at `at`, the file read, the bit flipped back: the read
// time goes to `readMs`; `exact` counts it when every other block came back.
// False when the bit could not be flipped.
bool ReadWithFlip(QFile& file, const QString& path, qint64 at, const std::vector<Block>& blocks, qint64 total,
                  std::vector<qint64>& readMs, int& exact)
{
    const auto block = std::upper_bound(blocks.begin(), blocks.end(), at,
                                        [](qint64 a, const Block& b) { return a < b.at; }) - 1;
    const qint64 expected = total - block->points;
    if (!FlipBit(file, at))
        return false;
    QElapsedTimer timer;
    timer.start();
    const journal::JournalRead read = journal::ReadJournal(path);
    readMs.push_back(timer.elapsed());
    const qint64 recovered = read.run.PointCount();
    exact += recovered == expected ? 1 : 0;
    std::printf("bit flipped at byte %lld: %lld points recovered, %lld expected (block of %lld lost), "
                "%lld bytes passed over, read in %lld ms%s\n",
                static_cast<long long>(at), static_cast<long long>(recovered), static_cast<long long>(expected),
                static_cast<long long>(block->points), static_cast<long long>(read.damagedBytes),
                static_cast<long long>(readMs.back()), recovered == expected ? "" : "  MISMATCH");
    std::fflush(stdout);
    return FlipBit(file, at);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Where the journal is made."), QStringLiteral("dir"));
    const QCommandLineOption perChannelOption(QStringLiteral("points-per-channel"), QStringLiteral("Points a channel."), QStringLiteral("n"), QStringLiteral("7800000"));
    const QCommandLineOption randomOption(QStringLiteral("random"), QStringLiteral("Random offsets."), QStringLiteral("n"), QStringLiteral("20"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the offsets."), QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({folderOption, perChannelOption, randomOption, seedOption});
    parser.process(app);
    QTemporaryDir own;
    const QString folder = parser.isSet(folderOption) ? parser.value(folderOption) : own.path();
    const qint64 perChannel = parser.value(perChannelOption).toLongLong();

    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> written = WriteLeftover(folder, perChannel);
    if (!written)
        return 2;
    const QString& path = *written;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
        return 2;
    }
    const qint64 size = file.size();
    const qint64 total = perChannel * channels::kChannelCount;
    std::printf("journal of %lld points, %lld bytes, written in %lld ms\n", static_cast<long long>(total),
                static_cast<long long>(size), static_cast<long long>(timer.elapsed()));
    std::vector<Block> blocks;
    if (!ReadBlocks(file, size, blocks))
        return 2;
    const std::vector<qint64> offsets =
        OffsetsToFlip(size, parser.value(randomOption).toInt(), parser.value(seedOption).toUInt());
    int exact = 0;
    std::vector<qint64> readMs;
    for (const qint64 at : offsets)
        if (!ReadWithFlip(file, path, at, blocks, total, readMs, exact))
            return 2;
    std::sort(readMs.begin(), readMs.end());
    std::printf("%d of %zu offsets: every intact block recovered; median read %lld ms\n", exact, offsets.size(),
                static_cast<long long>(readMs[readMs.size() / 2]));
    file.close();
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".lock"));
    return exact == static_cast<int>(offsets.size()) ? 0 : 1;
}
