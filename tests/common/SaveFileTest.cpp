// WriteWholeFile, TextFileWriter and OpenRegularFileForReading on every
// system; what only POSIX or only Windows has is in SaveFileTestPosix.cpp and
// SaveFileTestWindows.cpp.
#include "common/Errors.h"
#include "common/ReadFile.h"
#include "common/SaveFile.h"
#include "common/TextFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

#include "common/SaveFileTestSupport.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"

namespace rm9 {
namespace {

using testing_support::ReadAll;

TEST(TextFileWriter, WritesCp1251WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    TextFileWriter w(path);
    // Each Cyrillic letter is one byte in Windows-1251, so the word takes five bytes where UTF-8
    // would need ten.
    w.WriteLine(QStringLiteral("Канал"));
    // Write adds no line end, and the empty WriteLine after it closes the line.
    w.Write(QStringLiteral("a"));
    w.WriteLine();
    w.Commit();
    EXPECT_EQ(ReadAll(path), QByteArray("\xCA\xE0\xED\xE0\xEB\r\na\r\n"));
}

TEST(TextFileWriter, ReadOnlyFolderKeepsFormerFileAndNamesTheReason)
{
    testing_support::SmallDisk fs(64);
    if (!fs.Ready())
        GTEST_SKIP() << fs.WhyNot().toStdString();
    const QString path = fs.FilePath(QStringLiteral("r.txt"));
    // WriteWholeFile returns the error text, and an empty string means success. The former file
    // has to exist before the volume turns read-only.
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    if (!fs.MakeReadOnly())
        GTEST_SKIP() << "this system cannot make the small volume read-only";
    TextFileWriter w(path);
    w.WriteLine(QStringLiteral("new"));
    // The writer reports failure by throwing IoError from Commit, whereas WriteWholeFile returns
    // text. Creating the writer and adding lines stay outside the try, since they are not expected
    // to fail.
    try {
        w.Commit();
        // Reached when Commit returns normally. Without it a Commit that raises no error would go
        // unnoticed here.
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("r.txt"))) << e.Text().toStdString();
        EXPECT_TRUE(e.Text().contains(testing_support::SmallDisk::ReadOnlyVolumeText())) << e.Text().toStdString();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
}

TEST(TextFileWriter, AReadOnlyFileIsRefusedWithTheSystemsTextAndTheFileName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    ASSERT_TRUE(testing_support::MakeReadOnly(path));
    TextFileWriter w(path);
    w.WriteLine(QStringLiteral("new"));
    try {
        w.Commit();
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        // Compares the whole message, where the test above looks for its parts, so the form that
        // IoErrorText gives is pinned too.
        EXPECT_EQ(e.Text(), IoErrorText(path, testing_support::ReadOnlyText()));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    // Windows refuses to delete read-only files, so the mark is lifted before the temporary folder
    // is removed.
    testing_support::MakeReadOnly(path, false);
}

TEST(WriteWholeFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    // Two folder levels do not exist. The empty listing below shows that the save neither creates
    // them nor leaves anything in the existing parent.
    const QString error = WriteWholeFile(dir.filePath(QStringLiteral("no/such/f.bin")), "x");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Entries(dir.path()), QStringList());
}

TEST(WriteWholeFile, FullDiskKeepsTheFormerFile)
{
    testing_support::SmallDisk fs(64);
    if (!fs.Ready())
        GTEST_SKIP() << fs.WhyNot().toStdString();
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // One mebibyte is meant to be more than the small volume can hold.
    const QString error = WriteWholeFile(path, QByteArray(1 << 20, 'x'));
    EXPECT_EQ(error, testing_support::DiskFullText());
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    // The listing proves that the half-written temporary file was removed, which also gives its
    // space back to the full volume.
    EXPECT_EQ(Entries(fs.Folder()), QStringList{QStringLiteral("g.bin")});
}

TEST(WriteWholeFile, AFullDiskMidwayThroughThePiecesKeepsTheFormerFile)
{
    testing_support::SmallDisk fs(64);
    if (!fs.Ready())
        GTEST_SKIP() << fs.WhyNot().toStdString();
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // Forty pieces of 32768 bytes come to 1310720 bytes, so the volume fills up while the source
    // still has pieces to give.
    PieceSource big{40, 32 << 10};
    const QString error = WriteWholeFile(path, big.Source());
    EXPECT_EQ(error, testing_support::DiskFullText());
    EXPECT_LT(big.calls, 40);  // stopped at the failure
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(Entries(fs.Folder()), QStringList{QStringLiteral("g.bin")});
}

TEST_F(SaveOver, AReadOnlyFileIsRefusedBeforeAnyByteIsAskedAndStaysAsItWas)
{
    const QString path = Path(QStringLiteral("g.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    ASSERT_TRUE(testing_support::MakeReadOnly(path));
    // No piece may be requested, so a long export to a file that cannot be replaced fails before
    // its work starts.
    PieceSource refused{4, 10};
    EXPECT_EQ(WriteWholeFile(path, refused.Source()), testing_support::ReadOnlyText());
    EXPECT_EQ(refused.calls, 0);
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    // The refusal must not lift the read-only mark on the way.
    EXPECT_TRUE(testing_support::IsReadOnly(path));
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("g.g01")});
    testing_support::MakeReadOnly(path, false);
}

TEST_F(SaveOver, AFileMadePieceByPieceHoldsThePiecesInOrder)
{
    const QString path = Path(QStringLiteral("run.txt"));
    PieceSource fresh{12, 5000};
    ASSERT_TRUE(WriteWholeFile(path, fresh.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), fresh.Expected());
    EXPECT_EQ(fresh.calls, 12);
    // The second save is far shorter than the first, so any remainder of the earlier content would
    // show up in the comparison.
    PieceSource over{3, 10};
    ASSERT_TRUE(WriteWholeFile(path, over.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), over.Expected());
    // Both temporary sources live until the end of the full expression, so the callable taken from
    // the first stays usable while CollectBytes runs.
    EXPECT_EQ(CollectBytes(PieceSource{5, 3}.Source()), PieceSource({5, 3}).Expected());
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("run.txt")});
}

// A source that gives up midway (a cancelled export, no memory) throws: the
// exception goes on to the caller, the former file stays and no temporary
// file is left.
TEST_F(SaveOver, ASourceThatThrowsKeepsTheFormerFileAndLeavesNoTemporary)
{
    const QString path = Path(QStringLiteral("run.csv"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    int calls = 0;
    // Gives 1000 bytes on each of the first two calls and throws on the third, so the save is
    // already under way when it breaks off. It has no normal end.
    const ByteSource givingUp = [&calls](QByteArray& piece) {
        if (++calls == 3)
            throw std::runtime_error("given up");
        piece = QByteArray(1000, 'x');
        return true;
    };
    // Errors of the file system come back as text, but an exception from the source must reach the
    // caller unchanged.
    EXPECT_THROW(WriteWholeFile(path, givingUp), std::runtime_error);
    // The source is not asked again once it has thrown.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("run.csv")});
}

TEST_F(SaveOver, AFolderAndThingsThatAreNoFilesAreRefusedWithoutBlocking)
{
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    // The expected text comes from the standard error code and not from a literal, because its
    // wording differs between systems.
    EXPECT_EQ(WriteWholeFile(Path(QStringLiteral("folder.g01")), "x"),
              QString::fromLocal8Bit(std::make_error_code(std::errc::is_a_directory).message()));
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("folder.g01"))).isDir());
    const testing_support::SpecialFiles special(dir_.path(), QStringLiteral(".g01"));
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(special.Paths().isEmpty());
    for (const QString& path : special.Paths())
        EXPECT_FALSE(WriteWholeFile(path, "x").isEmpty()) << path.toStdString();
}

TEST_F(SaveOver, ANameOfTheLongestLengthIsWrittenAndNoTemporaryFileIsLeft)
{
    // A temporary name made by adding to the target's name would exceed the limit, so the
    // temporary file needs a short name of its own. The second save repeats this over an existing
    // file.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".g01");  // 255 characters, the limit
    ASSERT_TRUE(WriteWholeFile(Path(name), "one").isEmpty());
    ASSERT_TRUE(WriteWholeFile(Path(name), "two").isEmpty());
    EXPECT_EQ(ReadAll(Path(name)), QByteArray("two"));
    EXPECT_EQ(Entries(dir_.path()), QStringList{name});
}

TEST_F(SaveOver, CyrillicNamesAreWrittenReadAndReplaced)
{
    const QString folder = Path(QStringLiteral("Данные опыта"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Non-ASCII characters stand in both the folder and the file name, so the temporary file, the
    // replacement and the reading each have to encode the whole path properly.
    const QString path = folder + QStringLiteral("/Проба №1.g01");
    ASSERT_TRUE(WriteWholeFile(path, "one").isEmpty());
    ASSERT_TRUE(WriteWholeFile(path, "two").isEmpty());
    QFile file;
    ASSERT_TRUE(OpenRegularFileForReading(file, path));
    EXPECT_EQ(file.readAll(), QByteArray("two"));
    EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("Проба №1.g01")});
}

TEST_F(SaveOver, TemporaryFilesOfEndedProcessesAreRemovedOnTheNextSaveThere)
{
    const testing_support::EndedProcess endedProcess;
    // Has to stay in scope until the last save, since its process must still be running when the
    // folder is cleaned.
    const testing_support::RunningProcess runningProcess;
    ASSERT_GT(endedProcess.Pid(), 0);
    ASSERT_GT(runningProcess.Pid(), 0);
    // The process number inside the name decides whether a leftover may go: a file of a running
    // process may still be in use.
    const QString ended = QStringLiteral(".rm9.%1.0badf00d.tmp").arg(endedProcess.Pid());
    const QString running = QStringLiteral(".rm9.%1.0badf00d.tmp").arg(runningProcess.Pid());
    // Three near misses of the pattern: no number for the process, no leading dot, and something
    // after the ending. None of them may be deleted.
    const QStringList notOurs = {QStringLiteral(".rm9.x.0badf00d.tmp"), QStringLiteral("rm9.1.0badf00d.tmp"),
                                 QStringLiteral(".rm9.5.0badf00d.tmp.keep")};
    // WriteWholeFile itself makes the leftovers, so the ended process's file may go as early as
    // this loop. What counts is the listing after the last save.
    for (const QString& name : QStringList{ended, running} + notOurs)
        ASSERT_TRUE(WriteWholeFile(Path(name), "left over").isEmpty());
    ASSERT_TRUE(WriteWholeFile(Path(QStringLiteral("g.g01")), "saved").isEmpty());
    QStringList expected = QStringList{running, QStringLiteral("g.g01")} + notOurs;
    // The expected names are sorted to match the order in which Entries lists them. Names with a
    // leading dot have to be listed too.
    expected.sort();
    EXPECT_EQ(Entries(dir_.path()), expected);
}

TEST_F(SaveOver, OnlyFilesAreOpenedForReading)
{
    const QString regular = Path(QStringLiteral("r.g01"));
    ASSERT_TRUE(WriteWholeFile(regular, "bytes").isEmpty());
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    {
        QFile file;
        ASSERT_TRUE(OpenRegularFileForReading(file, regular));
        EXPECT_EQ(file.readAll(), QByteArray("bytes"));
    }
    const testing_support::SpecialFiles special(dir_.path(), QStringLiteral(".g01"));
    ASSERT_FALSE(special.Paths().isEmpty());
    // A path that does not exist belongs with the folder and the special files: each must give
    // false and not an open handle.
    const QStringList refused =
        QStringList{Path(QStringLiteral("folder.g01")), Path(QStringLiteral("missing.g01"))} + special.Paths();
    for (const QString& path : refused) {
        QFile file;
        EXPECT_FALSE(OpenRegularFileForReading(file, path)) << path.toStdString();
        // The caller's QFile must be left closed after a refusal, not just reported as failed.
        EXPECT_FALSE(file.isOpen()) << path.toStdString();
    }
}

}  // namespace
}  // namespace rm9
