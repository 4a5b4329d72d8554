// Restores of leftover journals that a crash interrupts, and leftovers whose
// lock cannot be taken: what the next start is left to offer.
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalRestore.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>

namespace rm9::journal {
namespace {

using Bits = std::vector<std::pair<quint64, quint64>>;

Bits BitsOf(const std::vector<channels::Point>& points)
{
    Bits out;
    for (const channels::Point& p : points)
        out.emplace_back(std::bit_cast<quint64>(p.x), std::bit_cast<quint64>(p.y));
    return out;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A crashed program's journal in `folder`: `perChannel` points on each of the
// eight channels. Its lock is gone, as the system drops a dead process's.
QString CrashedJournal(const QString& folder, ManualClock& clock, int perChannel)
{
    QString error;
    std::unique_ptr<Journal> journal = Journal::Create(folder, clock, &error);
    EXPECT_TRUE(journal) << error.toStdString();
    if (!journal)
        return {};
    for (int i = 0; i < perChannel; ++i)
        for (int k = 1; k <= channels::kChannelCount; ++k)
            journal->Point(k, (i * 16 + k) / 1000.0, static_cast<float>(k * 1000 + i) * 0.5f);
    journal->Sync();
    return journal->Path();
}

// The restore the start-up runs on "Да", into a new journal of this program,
// up to the record that makes it complete (the leftover is not removed yet).
QString RestoreInto(const QString& folder, ManualClock& clock, const QString& leftover)
{
    const JournalRead read = ReadJournal(leftover);
    EXPECT_EQ(read.outcome, ReadOutcome::Ok);
    QString error;
    std::unique_ptr<Journal> copy = Journal::Create(folder, clock, &error);
    EXPECT_TRUE(copy) << error.toStdString();
    if (!copy)
        return {};
    const QString name = QFileInfo(leftover).fileName();
    copy->BeginRestore(name);
    for (int k = 1; k <= channels::kChannelCount; ++k)
        copy->Replaced(k, read.run.channels[static_cast<size_t>(k - 1)].points);
    EXPECT_TRUE(copy->FinishRestore(name, read.Damaged()));
    return copy->Path();
}

// What the next start offers: the leftovers after the restores are settled
// that hold points (one without points is dropped without a question).
std::vector<JournalRead> Offered(const QString& folder)
{
    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(folder);
    SettleRestores(leftovers, QDateTime::currentDateTime());
    std::vector<JournalRead> offered;
    for (const LeftoverJournal& l : leftovers) {
        JournalRead read = ReadJournal(l.path);
        if (read.outcome == ReadOutcome::Ok && read.run.PointCount() > 0)
            offered.push_back(std::move(read));
    }
    return offered;
}

// The block boundaries of a journal's bytes (the header's end first).
std::vector<qsizetype> BlockEnds(const QByteArray& bytes)
{
    std::vector<qsizetype> ends{kHeaderSize};
    for (qsizetype at = kHeaderSize; at + kBlockHeaderSize <= bytes.size();) {
        quint32 n = 0;
        for (int i = 0; i < 4; ++i)
            n |= quint32(static_cast<unsigned char>(bytes[at + 4 + i])) << (8 * i);
        at += kBlockHeaderSize + n;
        ends.push_back(at);
    }
    return ends;
}

// A kill at any moment of a restore: the copy cut at every block boundary and
// inside every block, the leftover still there (the copy incomplete, or
// complete but the leftover not yet removed) or gone (the restore done). The
// next start offers exactly one run, and it holds every point.
TEST(JournalRestore, AKillAtAnyMomentLeavesExactlyOneWholeRun)
{
    QTemporaryDir made;
    ManualClock clock;
    const QString leftover = CrashedJournal(made.path(), clock, 20000);
    const JournalRead original = ReadJournal(leftover);
    ASSERT_EQ(original.run.PointCount(), 8 * 20000);
    clock.AdvanceMs(60000);
    const QString copy = RestoreInto(made.path(), clock, leftover);
    const QByteArray leftoverBytes = testing_support::ReadAll(leftover);
    const QByteArray copyBytes = testing_support::ReadAll(copy);
    const std::vector<qsizetype> ends = BlockEnds(copyBytes);
    ASSERT_GE(ends.size(), 6u) << "the restored points take several blocks";
    ASSERT_EQ(ends.back(), copyBytes.size());

    struct Moment {
        qsizetype copyBytes;
        bool leftoverThere;
    };
    std::vector<Moment> moments;
    for (size_t i = 0; i < ends.size(); ++i) {
        moments.push_back({ends[i], true});
        if (i + 1 < ends.size())
            moments.push_back({(ends[i] + ends[i + 1]) / 2, true});
    }
    moments.push_back({copyBytes.size(), false});
    for (const Moment& m : moments) {
        const std::string where = "copy cut at " + std::to_string(m.copyBytes) + " of "
            + std::to_string(copyBytes.size()) + (m.leftoverThere ? ", leftover there" : ", leftover gone");
        QTemporaryDir next;
        if (m.leftoverThere)
            WriteFile(next.filePath(QFileInfo(leftover).fileName()), leftoverBytes);
        WriteFile(next.filePath(QFileInfo(copy).fileName()), copyBytes.left(m.copyBytes));
        const std::vector<JournalRead> offered = Offered(next.path());
        ASSERT_EQ(offered.size(), 1u) << where;
        for (int k = 0; k < channels::kChannelCount; ++k)
            ASSERT_EQ(BitsOf(offered[0].run.channels[k].points), BitsOf(original.run.channels[k].points))
                << where << ", channel " << k + 1;
        // Settled once: the start after it finds the same single run.
        EXPECT_EQ(Offered(next.path()).size(), 1u) << where;
    }
}

// A restored run restored again and killed once more: the chain settles to
// one run whichever copy finished.
TEST(JournalRestore, AChainOfCopiesSettlesToOneRun)
{
    for (const bool secondFinished : {true, false}) {
        QTemporaryDir dir;
        ManualClock clock;
        const QString first = CrashedJournal(dir.path(), clock, 300);
        const Bits expected = BitsOf(ReadJournal(first).run.channels[4].points);
        clock.AdvanceMs(1000);
        const QString copy = RestoreInto(dir.path(), clock, first);
        const QByteArray firstBytes = testing_support::ReadAll(first);
        clock.AdvanceMs(1000);
        const QString second = RestoreInto(dir.path(), clock, copy);
        WriteFile(first, firstBytes);  // killed before the first leftover went
        if (!secondFinished)
            WriteFile(second, testing_support::ReadAll(second).left(BlockEnds(testing_support::ReadAll(second))[2]));
        const std::vector<JournalRead> offered = Offered(dir.path());
        ASSERT_EQ(offered.size(), 1u) << secondFinished;
        EXPECT_EQ(BitsOf(offered[0].run.channels[4].points), expected) << secondFinished;
        const QStringList left = QDir(dir.path()).entryList({QStringLiteral("*.rm9j")});
        EXPECT_EQ(left, QStringList{QFileInfo(secondFinished ? second : copy).fileName()});
    }
}

// A finished copy of a damaged leftover: the leftover is set aside, never removed.
TEST(JournalRestore, ADamagedLeftoverIsSetAsideOnceItsCopyIsComplete)
{
    QTemporaryDir dir;
    ManualClock clock;
    const QString leftover = CrashedJournal(dir.path(), clock, 20000);
    QByteArray bytes = testing_support::ReadAll(leftover);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x08);
    WriteFile(leftover, bytes);
    ASSERT_TRUE(ReadJournal(leftover).Damaged());
    RestoreInto(dir.path(), clock, leftover);
    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(leftovers.size(), 2u);
    const SettledRestores settled = SettleRestores(leftovers, QDateTime::currentDateTime());
    ASSERT_EQ(leftovers.size(), 1u);
    ASSERT_EQ(settled.sourcesAside.size(), 1);
    EXPECT_TRUE(QFileInfo(settled.sourcesAside[0]).fileName().startsWith(QStringLiteral("damaged-")));
    EXPECT_EQ(testing_support::ReadAll(settled.sourcesAside[0]), bytes);
}

// A leftover on a volume that became read-only, or on a full disk: its lock
// cannot be written, and it is listed with the system's words, not passed over.
TEST(JournalLeftovers, ALeftoverWhoseLockCannotBeTakenIsListedWithTheCause)
{
    for (const bool readOnly : {true, false}) {
        testing_support::SmallDisk disk(256);
        if (!disk.Ready())
            GTEST_SKIP() << disk.WhyNot().toStdString();
        const QString folder = disk.FilePath(QStringLiteral("journal"));
        ManualClock clock;
        const QString path = CrashedJournal(folder, clock, 100);
        ASSERT_FALSE(path.isEmpty());
        QString expected;
        if (readOnly) {
            if (!disk.MakeReadOnly())
                continue;  // only the Linux tmpfs becomes read-only
            expected = testing_support::SmallDisk::ReadOnlyVolumeText();
        } else {
            ASSERT_TRUE(disk.Fill());
            expected = testing_support::DiskFullText();
        }
        std::vector<UntakenJournal> untaken;
        EXPECT_TRUE(TakeLeftoverJournals(folder, &untaken).empty()) << readOnly;
        ASSERT_EQ(untaken.size(), 1u) << readOnly;
        EXPECT_EQ(QDir::cleanPath(untaken[0].path), QDir::cleanPath(path));
        EXPECT_TRUE(untaken[0].why.contains(expected)) << untaken[0].why.toStdString();
        EXPECT_EQ(ReadJournal(untaken[0].path).run.PointCount(), 800) << "it can still be read";
    }
}

// A lock file left empty (a power cut before its process id reached the disk,
// or a lock that a full disk kept from being written on Windows) names no
// program: the journal is taken once the lock is older than a lock's first
// write can take. QLockFile alone would take it for held for ever.
TEST(JournalLeftovers, AnEmptyLockOfOldHoldsNoJournal)
{
    QTemporaryDir dir;
    ManualClock clock;
    const QString path = CrashedJournal(dir.path(), clock, 10);
    ASSERT_FALSE(QFile::exists(LockPathOf(path)));
    {
        QFile lock(LockPathOf(path));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(TakeLeftoverJournals(dir.path()).empty()) << "a lock being written right now is left alone";
    {
        QFile lock(LockPathOf(path));
        ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
        ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    std::vector<LeftoverJournal> leftovers = TakeLeftoverJournals(dir.path());
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(QDir::cleanPath(leftovers[0].path), QDir::cleanPath(path));
    EXPECT_EQ(ReadJournal(leftovers[0].path).run.PointCount(), 80);
}

// A leftover on a volume that became read-only: neither setting it aside nor
// removing it works, and each says why in the system's words.
TEST(JournalLeftovers, SetAsideAndRemoveFailuresSayWhy)
{
    testing_support::SmallDisk disk(256);
    if (!disk.Ready())
        GTEST_SKIP() << disk.WhyNot().toStdString();
    const QString folder = disk.FilePath(QStringLiteral("journal"));
    ManualClock clock;
    const QString path = CrashedJournal(folder, clock, 10);
    if (!disk.MakeReadOnly())
        GTEST_SKIP() << "no read-only volume on this system";
    std::vector<LeftoverJournal> leftovers;  // its lock could not be written now
    leftovers.push_back({path, nullptr});
    QString why;
    EXPECT_TRUE(SetAside(leftovers[0], QStringLiteral("interrupted"), QDateTime::currentDateTime(), &why).isEmpty());
    EXPECT_TRUE(why.contains(testing_support::SmallDisk::ReadOnlyVolumeText())) << why.toStdString();
    why.clear();
    EXPECT_FALSE(Remove(leftovers[0], &why));
    EXPECT_TRUE(why.contains(testing_support::SmallDisk::ReadOnlyVolumeText())) << why.toStdString();
    EXPECT_TRUE(QFile::exists(path));
}

// The journal that cannot start says why in the system's words: a read-only
// volume, also when its folder is still to be made.
TEST(JournalWrite, ReadOnlyVolumeAtStartIsNamed)
{
    testing_support::SmallDisk disk(64);
    if (!disk.Ready())
        GTEST_SKIP() << disk.WhyNot().toStdString();
    ASSERT_TRUE(QDir().mkpath(disk.FilePath(QStringLiteral("journal"))));
    if (!disk.MakeReadOnly())
        GTEST_SKIP() << "no read-only volume on this system";
    ManualClock clock;
    for (const char* folder : {"journal", "missing/journal"}) {
        QString error;
        EXPECT_FALSE(Journal::Create(disk.FilePath(QString::fromLatin1(folder)), clock, &error));
        EXPECT_TRUE(error.contains(testing_support::SmallDisk::ReadOnlyVolumeText())) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("заблокировать"))) << error.toStdString();
    }
}

}  // namespace
}  // namespace rm9::journal
