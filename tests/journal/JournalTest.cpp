#include "channels/FilterSeries.h"
#include "channels/PointStore.h"
#include "journal/Crc32.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournaledChannelPanel.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"
#include "support/StoreSeries.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

namespace rm9::journal {
namespace {

using channels::MemoryChannelPanel;
using channels::Point;

// Comparing doubles with == would call NaN unequal to itself and -0.0 equal to 0.0. The 64-bit
// pattern tells both apart exactly.
quint64 Bits(double v)
{
    return std::bit_cast<quint64>(v);
}

// The channel's points as bit patterns, so NaN and -0.0 compare exactly.
std::vector<std::pair<quint64, quint64>> BitsOf(const std::vector<Point>& points)
{
    std::vector<std::pair<quint64, quint64>> out;
    for (const Point& p : points)
        out.emplace_back(Bits(p.x), Bits(p.y));
    return out;
}

// Takes the panel interface, so the same helper could read either a plain panel or the journaled
// wrapper. The result is a vector of its own, which later changes to the channel leave alone.
std::vector<Point> PointsOf(channels::ChannelPanel& panel, int k)
{
    return panel.SeriesOf(k).Points();
}

// A program's channels with a journal, as the main window wires them.
class JournalFixture : public testing::Test {
protected:
    // Returns void because gtest's ASSERT macros leave the function with a plain return. The
    // wrapper is built last, since it takes references to both the panel and the journal.
    void Open()
    {
        QString error;
        journal_ = Journal::Create(dir_.path(), clock_, &error);
        ASSERT_TRUE(journal_) << error.toStdString();
        journaled_ = std::make_unique<JournaledChannelPanel>(panel_, *journal_);
    }
    // A crash after a sync: what was written stays, nothing more is written,
    // the lock goes as the system drops it for a dead process.
    QString Crash()
    {
        // Without this sync, changes still buffered since the last block would be missing from the
        // file. The path is copied next, because the journal object is gone by the time it is
        // returned.
        journal_->Sync();
        const QString path = journal_->Path();
        // The wrapper was built on *journal_, so it goes before the journal. CloseAndRemove is
        // deliberately not called: that is what leaves the file behind for ReadJournal or
        // TakeLeftoverJournals.
        journaled_.reset();
        journal_.reset();
        return path;
    }
    void ExpectSameAsPanel(const RecoveredRun& run)
    {
        // Channels are numbered from 1 in the panel but stored from 0 in the recovered run, so
        // channel 5 is run.channels[4].
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            const RecoveredChannel& c = run.channels[static_cast<size_t>(k - 1)];
            EXPECT_EQ(BitsOf(c.points), BitsOf(PointsOf(panel_, k))) << "channel " << k;
            EXPECT_EQ(c.marked, panel_.IsMarked(k)) << "channel " << k;
            EXPECT_EQ(c.numberLabel, panel_.NumberLabel(k)) << "channel " << k;
            EXPECT_EQ(c.readout, panel_.Readout(k)) << "channel " << k;
        }
    }

    // Members are destroyed in reverse order: the wrapper, the journal, then the panel and clock
    // they refer to, and the folder last. Reordering these declarations would break that for tests
    // that do not call Crash.
    QTemporaryDir dir_;
    ManualClock clock_;
    MemoryChannelPanel panel_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<JournaledChannelPanel> journaled_;
};

TEST_F(JournalFixture, EveryChangeOfTheChannelsComesBack)
{
    Open();
    channels::ChannelPanel& p = *journaled_;
    p.SetMarked(1, true);
    p.SetMarked(3, true);
    for (int i = 0; i < 500; ++i) {
        p.SeriesOf(1 + (i % 3)).Append(i * 16 / 1000.0, 7.0f + 0.001f * static_cast<float>(i));
        if (i % 100 == 99)
            journal_->WriteBlock();
    }
    p.SetNumberLabel(1, QStringLiteral("pH"));
    p.SetReadout(1, QStringLiteral(" 7.123 pH"));
    p.SetNumberLabel(3, QStringLiteral("Ион"));
    p.SeriesOf(2).Clear();
    p.SeriesOf(2).Append(1.5, 2.5);
    p.SeriesOf(4).ReplaceSorted({{-1.0, 1.0}, {0.1, 0.2}, {0.1, 0.3}, {1e300, -0.0}});
    // A graph file's load hands over its store.
    const std::vector<Point> file = {{3, 1}, {-2, 2}, {3, 3}, {0.5, 4}, {-2, 5}};
    channels::PointStore loaded;
    ASSERT_TRUE(loaded.Load(5, [&](Point* at, qsizetype n) {
        std::copy(file.begin(), file.begin() + n, at);
        return true;
    }));
    p.SeriesOf(5).Append(9, 9);
    p.SeriesOf(5).TakePoints(loaded);
    p.SeriesOf(3).SetAllY(std::vector<double>(static_cast<size_t>(p.SeriesOf(3).Count()), 0.25));
    p.SeriesOf(3).SetY(2, 1.0 / 3.0);
    journal_->Recording(true);
    journal_->AutoSave(QStringLiteral("/data/run1.g01"), QStringLiteral("run1.g01"));

    const JournalRead read = ReadJournal(Crash());
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    EXPECT_FALSE(read.TornTail());
    ExpectSameAsPanel(read.run);
    EXPECT_TRUE(read.run.recording);
    EXPECT_EQ(read.run.graphFileName, QStringLiteral("/data/run1.g01"));
    EXPECT_EQ(read.run.autoSaveText, QStringLiteral("run1.g01"));
    EXPECT_EQ(BitsOf(PointsOf(panel_, 5)), BitsOf({{-2, 2}, {-2, 5}, {0.5, 4}, {3, 1}, {3, 3}}));
    EXPECT_EQ(read.run.PointCount(), 167 + 1 + 166 + 4 + 5);
}

// X and Y of every kind come back bit for bit, and points keep the series'
// order (a point is put after every point with a lower or equal X).
TEST_F(JournalFixture, ValuesOfEveryKindComeBackBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The payload 0x123 sits in the low 29 mantissa bits, which are zero in any double widened
    // from a float. Storing this value as a float would therefore lose bits.
    const double oddNan = std::bit_cast<double>(0x7FF0000000000123ull);  // not a widened float NaN
    const double values[] = {0.0,    -0.0,   0.016,  999999.999, 1.0 / 3.0, 5e-324, 1e300,  -123.456,
                             inf,    -inf,   nan,    oddNan,     7.0f,      0.1f,   1e-40f, 0.1};
    Open();
    // All pairs of the 16 values, so each one serves as X and as Y: 256 points. NaN as X has no
    // place in an ordering, so the test relies on the panel and the recovered run placing it by
    // the same rule.
    for (double x : values)
        for (double y : values)
            journaled_->SeriesOf(5).Append(x, y);
    // Out of order and equal X: the series' own insertion rule.
    journaled_->SeriesOf(6).Append(5.0, 1.0);
    // The four appends should end up as (-2, 4), (1, 2), (1, 3), (5, 1): the second point at X = 1
    // goes behind the first.
    journaled_->SeriesOf(6).Append(1.0, 2.0);
    journaled_->SeriesOf(6).Append(1.0, 3.0);
    journaled_->SeriesOf(6).Append(-2.0, 4.0);

    const JournalRead read = ReadJournal(Crash());
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    ExpectSameAsPanel(read.run);
    EXPECT_EQ(read.run.channels[4].points.size(), std::size(values) * std::size(values));
}

TEST_F(JournalFixture, LineRateMeasurementTakesSixBytes)
{
    Open();
    // Writes out whatever opening the journal left pending, so that the difference below counts
    // the points alone.
    journal_->WriteBlock();
    const qint64 before = journal_->BytesWritten();
    // 62 frames a second over eight channels, as the dispatch stamps them.
    const int points = 62 * 60;
    // The integer division gives whole milliseconds: i = 1 is 16 ms, i = 8 is 129 ms. With Y a
    // float, this is the shape of point whose size is being measured.
    for (int i = 0; i < points; ++i)
        journaled_->SeriesOf(1 + i % 8).Append(static_cast<double>(i * 1000 / 62) / 1000.0,
                                                 static_cast<float>(std::sin(i * 0.01) * 1000.0));
    journal_->WriteBlock();
    const double perPoint = static_cast<double>(journal_->BytesWritten() - before) / points;
    // 3720 points at six bytes make 22320. The extra 0.01 a point leaves about 37 bytes for
    // everything that is not a point, such as block framing.
    EXPECT_LE(perPoint, 6.01);
}

// A minute at line rate as the program runs it: readouts change with every
// measurement, the write timer ticks every 200 ms. A full 1,000,000 s run then
// takes about half a gigabyte.
TEST_F(JournalFixture, LineRateRunTakesAboutHalfAKilobyteASecond)
{
    Open();
    journal_->Sync();
    const qint64 before = journal_->BytesWritten();
    int frame = 0;
    for (qint64 ms = 0; ms < 60'000; ms += Journal::kWriteMs) {
        // Sends the frames that fall due before the end of this write interval. With 200 ms, the
        // first pass sends frames 0 to 12, as frame 12 is stamped 193 ms and frame 13 is stamped
        // 209 ms.
        for (; frame * 1000 / 62 < ms + Journal::kWriteMs; ++frame) {
            const int k = 1 + frame % 8;
            const float value = static_cast<float>(7.0 + std::sin(frame * 0.01));
            journaled_->SeriesOf(k).Append(static_cast<double>(frame * 1000 / 62) / 1000.0, value);
            journaled_->SetReadout(k, QStringLiteral(" %1 pH").arg(value, 0, 'f', 3));
        }
        clock_.AdvanceMs(Journal::kWriteMs);
        journal_->Tick();
    }
    // The lower bound, 62 * 6 = 372 bytes a second, is the points alone, so a result under it
    // would mean that something was not written. The upper bound leaves up to 178 bytes a second
    // for readouts and framing.
    const double perSecond = static_cast<double>(journal_->BytesWritten() - before) / 60.0;
    EXPECT_LT(perSecond, 550.0);
    EXPECT_GT(perSecond, 62 * 6.0);
}

// A power cut mid-write leaves the last block cut short or with bytes that
// never reached the disk: everything before it comes back, nothing of it.
TEST_F(JournalFixture, TornTailAtEveryBytePositionOfTheLastBlock)
{
    Open();
    for (int i = 0; i < 40; ++i)
        journaled_->SeriesOf(1).Append(i * 0.016, i);
    journal_->WriteBlock();
    const qint64 lastBlockAt = journal_->BytesWritten();
    const std::vector<Point> before = PointsOf(panel_, 1);
    for (int i = 40; i < 60; ++i)
        journaled_->SeriesOf(1).Append(i * 0.016, i);
    journaled_->SeriesOf(2).Clear();
    const QByteArray whole = testing_support::ReadAll(Crash());
    ASSERT_GT(whole.size(), lastBlockAt);

    const QString torn = dir_.filePath(QStringLiteral("torn.rm9j"));
    auto readBytes = [&](const QByteArray& bytes) {
        QFile f(torn);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return ReadJournal(torn);
    };
    for (qint64 cut = lastBlockAt; cut < whole.size(); ++cut) {
        const JournalRead read = readBytes(whole.left(cut));
        ASSERT_EQ(read.outcome, ReadOutcome::Ok) << cut;
        EXPECT_EQ(read.usedBytes, lastBlockAt) << cut;
        EXPECT_FALSE(read.Damaged()) << cut;  // a cut write is no damage
        EXPECT_EQ(BitsOf(read.run.channels[0].points), BitsOf(before)) << cut;
    }
    // Whole length, one byte wrong: the checksum catches it wherever it is.
    for (qint64 at = lastBlockAt; at < whole.size(); ++at) {
        QByteArray bad = whole;
        bad[at] = static_cast<char>(bad[at] ^ 0x10);
        const JournalRead read = readBytes(bad);
        ASSERT_EQ(read.outcome, ReadOutcome::Ok) << at;
        EXPECT_EQ(read.usedBytes, lastBlockAt) << at;
        EXPECT_EQ(BitsOf(read.run.channels[0].points), BitsOf(before)) << at;
    }
    const JournalRead read = readBytes(whole);
    EXPECT_EQ(read.usedBytes, whole.size());
    EXPECT_EQ(read.run.channels[0].points.size(), 60u);
}

// A journal of `blocks` blocks of `perBlock` points on channel 1, in format
// `version`, with where each block starts (and, last, the end).
struct BuiltJournal {
    QByteArray bytes;
    std::vector<qsizetype> starts;
    std::vector<Point> points;
};

BuiltJournal BuildJournal(quint32 version, int blocks, int perBlock)
{
    BuiltJournal j;
    j.bytes = HeaderBytes(1000, version);
    RecordEncoder encoder;
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < perBlock; ++i) {
            const int n = b * perBlock + i;
            const Point p{n * 16 / 1000.0, static_cast<float>(n) * 0.25f};
            encoder.Point(1, p.x, p.y);
            j.points.push_back(p);
        }
        j.starts.push_back(j.bytes.size());
        j.bytes += encoder.TakeBlock(version);
    }
    j.starts.push_back(j.bytes.size());
    return j;
}

JournalRead ReadBytes(const QByteArray& bytes)
{
    return ReadJournalBytes(bytes.constData(), bytes.size());
}

// One flipped bit anywhere after the header costs its block and nothing more:
// the reader finds the next block that checks and goes on, in either format.
TEST(JournalDamage, AFlippedBitCostsOnlyItsBlock)
{
    for (const quint32 version : {kVersion, kVersion - 1, kOldestVersion}) {
        const int perBlock = 50;
        const BuiltJournal j = BuildJournal(version, 40, perBlock);
        const int headerSize = BlockHeaderSize(version);
        std::vector<qsizetype> offsets{100, j.bytes.size() / 2, j.starts[7], j.starts[8] + headerSize - 8,
                                       j.starts[9] + headerSize - 1, j.starts[39] + headerSize + 3,
                                       j.bytes.size() - 1};
        quint32 seed = 12345;
        for (int i = 0; i < 20; ++i) {
            seed = seed * 1103515245u + 12345u;
            offsets.push_back(kHeaderSize + static_cast<qsizetype>((seed >> 8) % (j.bytes.size() - kHeaderSize)));
        }
        for (const qsizetype at : offsets) {
            const size_t block = static_cast<size_t>(
                std::upper_bound(j.starts.begin(), j.starts.end(), at) - j.starts.begin() - 1);
            QByteArray bad = j.bytes;
            bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 7)));
            const JournalRead read = ReadBytes(bad);
            const std::string where = "version " + std::to_string(version) + " byte " + std::to_string(at);
            ASSERT_EQ(read.outcome, ReadOutcome::Ok) << where;
            std::vector<Point> expected = j.points;
            expected.erase(expected.begin() + static_cast<qsizetype>(block) * perBlock,
                           expected.begin() + static_cast<qsizetype>(block + 1) * perBlock);
            EXPECT_EQ(BitsOf(read.run.channels[0].points), BitsOf(expected)) << where;
            EXPECT_EQ(read.damagedBytes, j.starts[block + 1] - j.starts[block]) << where;
            EXPECT_EQ(read.damagedStretches, 1) << where;
            EXPECT_EQ(read.usedBytes + read.damagedBytes, bad.size()) << where;
        }
    }
}

TEST(JournalDamage, AnOldVersionJournalIsReadWhole)
{
    const BuiltJournal j = BuildJournal(kOldestVersion, 5, 30);
    ASSERT_EQ(j.starts[1] - j.starts[0], 8 + 30 * 6);  // the old 8-byte block header
    const JournalRead read = ReadBytes(j.bytes);
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    EXPECT_EQ(read.usedBytes, j.bytes.size());
    EXPECT_FALSE(read.Damaged());
    EXPECT_EQ(read.run.createdWallMs, 1000);
    EXPECT_EQ(read.run.lastPointWallMs, 0);  // not recorded by the old format: the file's time is shown
    EXPECT_EQ(BitsOf(read.run.channels[0].points), BitsOf(j.points));
}

// What a cut write leaves at the end is no damage; anything else passed over is.
TEST(JournalDamage, TailsAndGapsAreToldApart)
{
    const BuiltJournal j = BuildJournal(kVersion, 6, 20);
    const QByteArray lastBlock = j.bytes.mid(j.starts[5]);
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 damagedBytes;
        size_t points;
    } cases[] = {
        {"zeros after the end (file grown, data never written)", j.bytes + QByteArray(5000, '\0'), 0, 120},
        {"last block cut", j.bytes.left(j.bytes.size() - 7), 0, 100},
        {"last block cut inside its marker", j.bytes.left(j.starts[5] + 2), 0, 100},
        {"garbage between blocks", j.bytes.left(j.starts[3]) + QByteArray(333, 'x') + j.bytes.mid(j.starts[3]), 333, 120},
        {"garbage at the end", j.bytes + QByteArray(50, 'x'), 50, 120},
        {"a block zeroed in the middle",
         j.bytes.left(j.starts[2]) + QByteArray(j.starts[3] - j.starts[2], '\0') + j.bytes.mid(j.starts[3]),
         j.starts[3] - j.starts[2], 100},
        {"first block gone, the rest whole", j.bytes.left(kHeaderSize) + j.bytes.mid(j.starts[0] + 5), j.starts[1] - j.starts[0] - 5,
         100},
    };
    for (const auto& c : cases) {
        const JournalRead read = ReadBytes(c.bytes);
        ASSERT_EQ(read.outcome, ReadOutcome::Ok) << c.name;
        EXPECT_EQ(read.damagedBytes, c.damagedBytes) << c.name;
        EXPECT_EQ(read.Damaged(), c.damagedBytes > 0) << c.name;
        EXPECT_EQ(read.run.channels[0].points.size(), c.points) << c.name;
    }
}

// A crafted block whose checksum holds: point differences that add up past
// the range of a 64-bit count of ms are taken as the writer would have
// wrapped them, not as undefined behaviour.
TEST(JournalReplay, HugeTimeDifferencesDoNotOverflow)
{
    std::vector<unsigned char> payload;
    for (int i = 0; i < 3; ++i) {
        payload.push_back(0x80);  // point, channel 1, varint X, float32 Y
        // The zigzag varint of the largest positive difference.
        payload.push_back(0xFE);
        for (int b = 0; b < 8; ++b)
            payload.push_back(0xFF);
        payload.push_back(0x01);
        for (int b = 0; b < 4; ++b)
            payload.push_back(0);
    }
    RecoveredRun run;
    EXPECT_TRUE(ReplayBlock(reinterpret_cast<const char*>(payload.data()), static_cast<qsizetype>(payload.size()), run));
    EXPECT_EQ(run.channels[0].points.size(), 3u);
}

TEST(JournalRead, ForeignFilesAreToldApart)
{
    QTemporaryDir dir;
    const QByteArray header = HeaderBytes(0);
    QByteArray wrongCheck = header;
    wrongCheck[20] = 1;
    const QByteArray otherVersion = HeaderBytes(0, kVersion + 1);
    // A block that checks but holds no records of this program.
    QByteArray strangeBlock = header;
    {
        const QByteArray payload("\x07\x07\x07", 3);
        const QByteArray length = QByteArray::fromHex("03000000");
        const quint32 crc = Crc32(payload.constData(), payload.size(), Crc32(length.constData(), 4));
        strangeBlock += QByteArray(kBlockMarker, 4) + length;
        for (int i = 0; i < 4; ++i)
            strangeBlock += static_cast<char>(crc >> (8 * i));
        strangeBlock += payload;
    }
    const struct {
        const char* name;
        QByteArray bytes;
        ReadOutcome outcome;
    } cases[] = {
        {"empty", QByteArray(), ReadOutcome::Foreign},
        {"short", QByteArray("RM9-JR"), ReadOutcome::Foreign},
        {"graph file", QByteArray::fromHex("010000000000000000000000000000000000000000000000"), ReadOutcome::Foreign},
        {"text", QByteArray("x1\ty1\r\n1.00\t 2.000\r\n").repeated(4), ReadOutcome::Foreign},
        {"header check", wrongCheck, ReadOutcome::Foreign},
        {"version", otherVersion, ReadOutcome::Foreign},
        {"strange block", strangeBlock, ReadOutcome::Foreign},
        {"header only", header, ReadOutcome::Ok},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(ReadJournal(path).outcome, c.outcome) << c.name;
    }
    EXPECT_EQ(ReadJournal(dir.filePath(QStringLiteral("missing"))).outcome, ReadOutcome::CannotOpen);
    EXPECT_EQ(ReadJournal(dir.path()).outcome, ReadOutcome::CannotOpen);
}

TEST_F(JournalFixture, SyncsAtMostOncePerSecondWhilePointsFlow)
{
    Open();
    // Syncs made while opening are left out by counting from here.
    const int atStart = journal_->SyncCount();
    // Five seconds of points and write ticks.
    for (int tick = 0; tick < 25; ++tick) {
        // Twelve points a tick and five ticks a second, so new data is waiting at each tick, yet
        // 25 ticks of 200 ms may cost just five syncs.
        for (int i = 0; i < 12; ++i)
            journaled_->SeriesOf(1).Append(clock_.MonotonicMs() / 1000.0, i);
        clock_.AdvanceMs(Journal::kWriteMs);
        journal_->Tick();
    }
    EXPECT_EQ(journal_->SyncCount() - atStart, 5);
    // Nothing new: no sync, however long.
    const int quiet = journal_->SyncCount();
    for (int tick = 0; tick < 10; ++tick) {
        clock_.AdvanceMs(Journal::kWriteMs);
        journal_->Tick();
    }
    EXPECT_EQ(journal_->SyncCount(), quiet);
}

TEST_F(JournalFixture, ClearingLoadAndSmoothingAreMadeDurableAtOnceWithOneSync)
{
    Open();
    for (int i = 0; i < 10; ++i)
        journaled_->SeriesOf(2).Append(i, i);
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"clearing", [&] { for (int k = 1; k <= 8; ++k) journaled_->SeriesOf(k).Clear(); }},
        {"load", [&] { journaled_->SeriesOf(2).ReplaceSorted({{1, 2}, {3, 4}}); }},
        {"graph file load", [&] {
             channels::PointStore loaded;
             loaded.Load(1, [](Point* at, qsizetype) { *at = {1, 2}; return true; });
             journaled_->SeriesOf(2).TakePoints(loaded);
         }},
        {"smoothing", [&] { journaled_->SeriesOf(2).SetAllY({5, 6}); journaled_->SeriesOf(3).SetAllY({}); }},
        {"run end", [&] { journal_->Recording(false); }},
    };
    for (const auto& c : commands) {
        const int before = journal_->SyncCount();
        c.command();
        EXPECT_EQ(journal_->SyncCount(), before) << c.name << ": not inside the command";
        QCoreApplication::processEvents();
        EXPECT_EQ(journal_->SyncCount(), before + 1) << c.name;
    }
}

// Channels kept in point stores, as the chart keeps them: smoothing rewrites
// the store in place and the journal still gets every new value.
class StoreChannelPanel final : public channels::ChannelPanel {
public:
    bool IsMarked(int) const override { return true; }
    void SetMarked(int, bool) override {}
    QString NumberLabel(int) const override { return {}; }
    void SetNumberLabel(int, const QString&) override {}
    QString Readout(int) const override { return {}; }
    void SetReadout(int, const QString&) override {}
    // The return type is narrowed from the interface's series to StoreSeries, so the test can read
    // its edits counter. Channel numbers start at 1, and at() throws for one outside the range.
    testing_support::StoreSeries& SeriesOf(int channel) override { return series_.at(static_cast<size_t>(channel - 1)); }

private:
    std::array<testing_support::StoreSeries, channels::kChannelCount> series_;
};

TEST(JournalSmoothing, SmoothingInPlaceComesBackBitForBit)
{
    QTemporaryDir dir;
    ManualClock clock;
    StoreChannelPanel panel;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(dir.path(), clock, &error);
    ASSERT_TRUE(journal) << error.toStdString();
    auto journaled = std::make_unique<JournaledChannelPanel>(panel, *journal);
    for (int i = 0; i < 300; ++i)
        journaled->SeriesOf(2).Append(i * 0.128, std::sin(i * 0.1) * 1000);
    // The filter works through the journaled wrapper, so the rewrite has to reach both the store
    // and the journal.
    channels::FilterSeries(journaled->SeriesOf(2), 3);
    EXPECT_EQ(panel.SeriesOf(2).edits, 1);  // in place, not through a copy
    journal->Sync();
    const QString path = journal->Path();
    journaled.reset();
    journal.reset();

    const JournalRead read = ReadJournal(path);
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    // The qualified call runs Series' own Points even if StoreSeries overrides it.
    EXPECT_EQ(BitsOf(read.run.channels[1].points), BitsOf(panel.SeriesOf(2).Series::Points()));
}

TEST_F(JournalFixture, CleanEndRemovesTheJournalAndItsLock)
{
    Open();
    journaled_->SeriesOf(1).Append(1, 1);
    const QString path = journal_->Path();
    journaled_.reset();
    // Unlike Crash, this is the normal end. The point appended above was not synced, and no trace
    // of the journal should remain, neither file nor lock.
    journal_->CloseAndRemove();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(LockPathOf(path)));
    EXPECT_TRUE(TakeLeftoverJournals(dir_.path()).empty());
}

// A second program in the same folder has its own journal and never takes a
// running program's journal for a leftover; once that program is gone without
// a normal end, its journal is a leftover.
TEST_F(JournalFixture, TwoProgramsAtOnce)
{
    Open();
    journaled_->SeriesOf(1).Append(1, 1);
    journal_->Sync();
    ManualClock otherClock;
    // Sets the second clock 5 ms apart from the first, so the two journals are not created at the
    // same reading.
    otherClock.AdvanceMs(5);
    QString error;
    std::unique_ptr<Journal> other = Journal::Create(dir_.path(), otherClock, &error);
    ASSERT_TRUE(other);
    EXPECT_NE(other->Path(), journal_->Path());
    EXPECT_TRUE(TakeLeftoverJournals(dir_.path()).empty());

    const QString crashed = Crash();
    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(dir_.path());
    // The other journal is still open here, so a count of one also shows that its lock is
    // respected. The vector must stay alive for the next check, because its entries hold the claim
    // on the journal.
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].path, crashed);
    // Held by whoever took it: a third program does not get it as well.
    EXPECT_TRUE(TakeLeftoverJournals(dir_.path()).empty());
    other->CloseAndRemove();
}

// The child of the test below: a program with a journal, killed while it
// runs. Started by that test only (the folder comes in the environment).
TEST(JournalChild, DISABLED_HoldsAJournalUntilKilled)
{
    const QString folder = qEnvironmentVariable("RM9_JOURNAL_CHILD_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    SystemClock clock;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(folder, clock, &error);
    ASSERT_TRUE(journal) << error.toStdString();
    channels::MemoryChannelPanel panel;
    JournaledChannelPanel journaled(panel, *journal);
    journaled.SeriesOf(4).Append(0.5, 42.0);
    journal->Sync();
    std::cout << "RM9-JOURNAL " << journal->Path().toStdString() << std::endl;
    (void)std::getchar();  // until the parent kills this program
}

// Another program's journal is locked for as long as that program runs, on
// every system: it is never taken for a leftover. Once the program is killed
// (no unlock, no clean-up), its journal is a leftover and reads back.
TEST(JournalLeftovers, ARunningProgramsJournalIsNotTakenAndAKilledOnesIs)
{
    QTemporaryDir dir;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RM9_JOURNAL_CHILD_FOLDER"), dir.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=JournalChild.DISABLED_HoldsAJournalUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(60000)) << child.errorString().toStdString();
    QByteArray out;
    qsizetype at = -1;
    while ((at = out.indexOf("RM9-JOURNAL ")) < 0 || out.indexOf('\n', at) < 0) {
        if (!child.waitForReadyRead(120000))
            break;
        out += child.readAllStandardOutput();
    }
    ASSERT_GE(at, 0) << out.toStdString() << child.readAllStandardError().toStdString();
    const qsizetype from = at + qsizetype(sizeof "RM9-JOURNAL ") - 1;
    const QString path = QString::fromUtf8(out.mid(from, out.indexOf('\n', at) - from)).trimmed();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();

    EXPECT_TRUE(TakeLeftoverJournals(dir.path()).empty()) << "a running program's journal was taken";

    child.kill();
    ASSERT_TRUE(child.waitForFinished(60000));
    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(QDir::cleanPath(leftovers[0].path), QDir::cleanPath(QDir::fromNativeSeparators(path)));
    const JournalRead read = ReadJournal(leftovers[0].path);
    ASSERT_EQ(read.outcome, ReadOutcome::Ok);
    ASSERT_EQ(read.run.channels[3].points.size(), 1u);
    EXPECT_EQ(read.run.channels[3].points[0].y, 42.0);
    // Held by this program now: a third one does not get it as well.
    EXPECT_TRUE(TakeLeftoverJournals(dir.path()).empty());
}

TEST(JournalLeftovers, SetAsideUnderADatedNameThatIsNoLeftover)
{
    QTemporaryDir dir;
    ManualClock clock;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(dir.path(), clock, &error);
    ASSERT_TRUE(journal);
    // Dropping the journal without CloseAndRemove leaves the file in place and makes it a
    // leftover.
    journal.reset();
    const QDateTime when(QDate(2026, 12, 16), QTime(8, 30, 5));
    std::vector<LeftoverJournal> first = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(first.size(), 1u);
    const QString aside = SetAside(first[0], QStringLiteral("interrupted"), when);
    EXPECT_EQ(aside, dir.filePath(QStringLiteral("interrupted-2026-12-16_08-30-05.rm9j-aside")));
    EXPECT_TRUE(QFile::exists(aside));
    // The lock file goes as part of SetAside, while the entry in first is still alive.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.lock")}).isEmpty());
    EXPECT_TRUE(TakeLeftoverJournals(dir.path()).empty());

    // The same moment again gets a number, never overwrites.
    std::unique_ptr<Journal> second = Journal::Create(dir.path(), clock, &error);
    ASSERT_TRUE(second) << error.toStdString();
    second.reset();
    std::vector<LeftoverJournal> again = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(SetAside(again[0], QStringLiteral("interrupted"), when),
              dir.filePath(QStringLiteral("interrupted-2026-12-16_08-30-05-2.rm9j-aside")));
}

TEST(JournalRead, CancelledByProgress)
{
    QTemporaryDir dir;
    ManualClock clock;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(dir.path(), clock, &error);
    ASSERT_TRUE(journal);
    // Writes straight to the journal, with no panel. The run is long so that the reader reports
    // progress at least twice.
    for (int i = 0; i < 600000; ++i)
        journal->Point(1, i / 1000.0, i);
    journal->WriteBlock();
    const QString path = journal->Path();
    journal.reset();
    int calls = 0;
    const JournalRead read = ReadJournal(path, [&](qint64 done, qint64 total) {
        EXPECT_LE(done, total);
        // Returns true on the first call and false on the second. The count of 2 checked below
        // shows that reading stops there without asking again.
        return ++calls < 2;
    });
    EXPECT_EQ(read.outcome, ReadOutcome::Cancelled);
    EXPECT_EQ(calls, 2);
}

// A full disk: the failure is reported once, the journal stops, the program goes on.
TEST(JournalWrite, FullDiskIsReportedOnce)
{
    testing_support::SmallDisk disk(64);
    if (!disk.Ready())
        GTEST_SKIP() << disk.WhyNot().toStdString();
    ManualClock clock;
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(disk.FilePath(QStringLiteral("journal")), clock, &error);
    ASSERT_TRUE(journal) << error.toStdString();
    QStringList reports;
    journal->SetErrorHandler([&](const QString& text) { reports << text; });
    for (int i = 0; i < 200000; ++i)
        journal->Point(1, i / 1000.0, i * 0.1);
    journal->Sync();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(journal->Failed());
    EXPECT_TRUE(reports[0].contains(QStringLiteral("не пишется"))) << reports[0].toStdString();
    EXPECT_TRUE(reports[0].contains(testing_support::DiskFullText())) << reports[0].toStdString();
}

// A journal that cannot start on a full disk says so in the system's words,
// not only that its lock could not be taken.
TEST(JournalWrite, FullDiskAtStartIsNamed)
{
    testing_support::SmallDisk disk(64);
    if (!disk.Ready())
        GTEST_SKIP() << disk.WhyNot().toStdString();
    const QString folder = disk.FilePath(QStringLiteral("journal"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(disk.Fill());
    ManualClock clock;
    QString error;
    EXPECT_FALSE(Journal::Create(folder, clock, &error));
    EXPECT_TRUE(error.contains(testing_support::DiskFullText())) << error.toStdString();
}

}  // namespace
}  // namespace rm9::journal
