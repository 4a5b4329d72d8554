// The whole read's points placed on several threads (journal/BlockDecode.h)
// against the record by record replay of the same blocks: random journals of
// every kind of record, with the cases that must take the replay (points out
// of X order, new Y values) and the ones that must not change the result
// (clearings in mid-block, a run's clearing, NaN X at the end, the other
// records between points).
#include "journal/JournalReader.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace rm9::journal {
namespace {

enum class Twist { None, OutOfOrder, YValues, NanAtEnd };

struct Built {
    QByteArray bytes;
    RecoveredRun replayed;  // ReplayBlock of each block in turn
};

// One record of the mix, written to `e`; `ms` counts the run's time.
void RandomRecord(QRandomGenerator& random, RecordEncoder& e, qint64& ms)
{
    const int k = static_cast<int>(random.bounded(8)) + 1;
    const quint32 pick = random.bounded(1000);
    if (pick < 939) {
        ms += random.bounded(3);  // equal X too
        // Now and then an X that is no whole millisecond (a float64 in the
        // record), still in X order.
        const bool rawX = pick % 50 == 0;
        const double x = rawX ? (static_cast<double>(ms) + 0.5) / 1000.0 : static_cast<double>(ms) / 1000.0;
        ms += rawX ? 1 : 0;
        const double y = pick % 7 == 0 ? random.generateDouble() : static_cast<float>(random.generateDouble() * 100);
        e.Point(k, x, y);
    } else if (pick < 940) {
        for (int c = 1; c <= 8; ++c)  // a run's clearing
            e.Cleared(c, 1'700'000'000'000 + ms);
    } else if (pick < 941) {
        e.Cleared(k, 1'700'000'000'000 + ms);
    } else if (pick < 960) {
        e.Marked(k, random.bounded(2) == 1);
    } else if (pick < 970) {
        e.NumberLabel(k, QStringLiteral("pH%1").arg(random.bounded(100)));
    } else if (pick < 985) {
        e.Readout(k, QStringLiteral(" %1 мВ").arg(random.bounded(1000)));
    } else if (pick < 990) {
        e.Recording(random.bounded(2) == 1);
    } else if (pick < 994) {
        e.AutoSave(QStringLiteral("run%1.g01").arg(pick), QStringLiteral("auto"));
    } else if (pick < 997) {
        e.WrittenAt(ms);
    } else {
        e.RestoringFrom(QStringLiteral("journal-%1.rm9j").arg(pick));
    }
}

Built BuildRandom(quint32 seed, Twist twist, int blocks)
{
    QRandomGenerator random(seed);
    Built b;
    b.bytes = HeaderBytes(1'700'000'000'000);
    b.replayed.createdWallMs = 1'700'000'000'000;
    RecordEncoder e;
    qint64 ms = 0;
    for (int i = 0; i < blocks; ++i) {
        const int records = 100 + static_cast<int>(random.bounded(9000));
        for (int r = 0; r < records; ++r)
            RandomRecord(random, e, ms);
        if (i == blocks - 1 && twist == Twist::OutOfOrder)
            e.Point(3, 0.001, 1.0);  // before almost every point of channel 3
        if (i == blocks / 2 && twist == Twist::YValues) {
            const double ys[] = {1.5, -2.25};
            e.YValues(2, 3, ys, 2);
        }
        if (i == blocks - 1 && twist == Twist::NanAtEnd)
            e.Point(4, std::numeric_limits<double>::quiet_NaN(), 2.0);
        const QByteArray block = e.TakeBlock();
        ReplayBlock(block.constData() + kBlockHeaderSize, block.size() - kBlockHeaderSize, b.replayed);
        b.bytes += block;
    }
    return b;
}

void ExpectSameRun(const RecoveredRun& got, const RecoveredRun& want)
{
    for (size_t c = 0; c < want.channels.size(); ++c) {
        const std::vector<channels::Point>& g = got.channels[c].points;
        const std::vector<channels::Point>& w = want.channels[c].points;
        ASSERT_EQ(g.size(), w.size()) << "channel " << c + 1;
        for (size_t i = 0; i < w.size(); ++i) {
            ASSERT_EQ(std::bit_cast<quint64>(g[i].x), std::bit_cast<quint64>(w[i].x)) << "channel " << c + 1 << " point " << i;
            ASSERT_EQ(std::bit_cast<quint64>(g[i].y), std::bit_cast<quint64>(w[i].y)) << "channel " << c + 1 << " point " << i;
        }
        EXPECT_EQ(got.channels[c].marked, want.channels[c].marked);
        EXPECT_EQ(got.channels[c].numberLabel, want.channels[c].numberLabel);
        EXPECT_EQ(got.channels[c].readout, want.channels[c].readout);
        EXPECT_EQ(got.channels[c].clocked, want.channels[c].clocked);
    }
    EXPECT_EQ(got.timeOriginWallMs, want.timeOriginWallMs);
    EXPECT_EQ(got.createdWallMs, want.createdWallMs);
    EXPECT_EQ(got.lastClearingWallMs, want.lastClearingWallMs);
    EXPECT_EQ(got.lastPointWallMs, want.lastPointWallMs);
    EXPECT_EQ(got.recording, want.recording);
    EXPECT_EQ(got.graphFileName, want.graphFileName);
    EXPECT_EQ(got.autoSaveText, want.autoSaveText);
    EXPECT_EQ(got.restoringFrom, want.restoringFrom);
}

// Journals of a few hundred kilobytes to several megabytes: the large ones
// are checked and placed on several threads, the small ones on one.
TEST(JournalPlacement, TheRunIsWhatTheRecordByRecordReplayGives)
{
    const struct {
        Twist twist;
        int blocks;
    } cases[] = {
        {Twist::None, 3},   {Twist::None, 60},     {Twist::OutOfOrder, 3}, {Twist::OutOfOrder, 60},
        {Twist::YValues, 60}, {Twist::NanAtEnd, 60},
    };
    for (quint32 seed = 1; seed <= 3; ++seed) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", twist " << static_cast<int>(c.twist) << ", "
                                            << c.blocks << " blocks");
            const Built built = BuildRandom(seed, c.twist, c.blocks);
            const JournalRead read = ReadJournalBytes(built.bytes.constData(), built.bytes.size());
            ASSERT_EQ(read.outcome, ReadOutcome::Ok);
            EXPECT_EQ(read.usedBytes, built.bytes.size());
            ExpectSameRun(read.run, built.replayed);
        }
    }
}

// A block that checks but does not parse, after many that do: the run as far
// as the replay gets, and the file is foreign.
TEST(JournalPlacement, AMalformedBlockLeavesTheRunAsTheReplayDoes)
{
    Built built = BuildRandom(7, Twist::None, 40);
    const unsigned char bad[] = {0x80, 0x02, 0x00, 0x00, 0x80, 0x3F, 0x00};  // a point, then an unknown tag
    const QByteArray block = FrameBlock(reinterpret_cast<const char*>(bad), sizeof bad);
    ReplayBlock(block.constData() + kBlockHeaderSize, block.size() - kBlockHeaderSize, built.replayed);
    built.bytes += block;
    built.bytes += BuildRandom(8, Twist::None, 2).bytes.mid(kHeaderSize);
    const JournalRead read = ReadJournalBytes(built.bytes.constData(), built.bytes.size());
    EXPECT_EQ(read.outcome, ReadOutcome::Foreign);
    ExpectSameRun(read.run, built.replayed);
}

}  // namespace
}  // namespace rm9::journal
