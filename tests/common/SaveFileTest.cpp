/*
 * Checks saving and opening files against a real file system. WriteWholeFile returns an empty
 * string on success and the reason otherwise, while TextFileWriter throws IoError from Commit.
 * Most tests hold a save to one rule: a failure leaves the former file whole, and a success keeps
 * its permissions, owner and links and leaves no temporary file. Links, modes and FIFOs are set up
 * by direct system calls, and a small tmpfs stands for a full or read-only disk; tests that need
 * it are skipped where it cannot be mounted.
 */
#include "common/Errors.h"
#include "common/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileBytes.h"
#include "support/ScopedTmpfs.h"

namespace rm9 {
namespace {

using testing_support::ReadAll;

TEST(TextFileWriter, WritesCp1251WithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    TextFileWriter w(path);
    w.WriteLine(QStringLiteral("Канал"));
    w.Write(QStringLiteral("a"));
    w.WriteLine();
    w.Commit();
    // Write adds no line end, so the empty WriteLine is what finishes "a".
    EXPECT_EQ(ReadAll(path), QByteArray("\xCA\xE0\xED\xE0\xEB\r\na\r\n"));
}

TEST(TextFileWriter, ReadOnlyFolderKeepsFormerFileAndNamesTheReason)
{
    testing_support::ScopedTmpfs fs(64);
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = fs.FilePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // The former file has to be written before this, as nothing can be created afterwards.
    ASSERT_TRUE(fs.MakeReadOnly());
    TextFileWriter w(path);
    // Outside the try block on purpose: a failure must surface in Commit, and an exception from
    // here would fail the test.
    w.WriteLine(QStringLiteral("new"));
    try {
        w.Commit();
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("r.txt"))) << e.Text().toStdString();
        // The system's text for this error is "Read-only file system".
        EXPECT_TRUE(e.Text().contains(QStringLiteral("Read-only"), Qt::CaseInsensitive)) << e.Text().toStdString();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
}

TEST(WriteWholeFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
    // Missing folders are an error; the save does not create them.
    const QString error = WriteWholeFile(dir.filePath(QStringLiteral("no/such/f.bin")), "x");
    EXPECT_FALSE(error.isEmpty());
}

TEST(WriteWholeFile, FullDiskKeepsTheFormerFile)
{
    testing_support::ScopedTmpfs fs(64);
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // 1 MiB is more than the mount can take. The former content can survive only if the new bytes
    // are not written straight over it.
    const QString error = WriteWholeFile(path, QByteArray(1 << 20, 'x'));
    EXPECT_TRUE(error.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
}

// The names in a folder, hidden ones included, but for "." and "..".
QStringList Entries(const QString& folder)
{
    // Hidden is needed because temporary names begin with a dot, and System makes QDir list FIFOs
    // and broken links too. The order by name lets a test compare the whole list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// lstat does not follow links, so a link or FIFO reports its own type. The result also holds the
// file type bits, hence the mask 07777 where only permissions are compared.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode;
}

// A process id that certainly ran and has ended.
pid_t EndedProcessId()
{
    // The child leaves at once through _exit, which skips the exit handlers and buffered output it
    // inherited from the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has been waited for, so its id does not even name a zombie any more.
    return child;
}

// Gives each test an empty folder of its own, so that Entries can be compared with the full list
// of names and a leftover temporary file shows up.
class SaveOver : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(SaveOver, AFileWithoutWritePermissionIsRefusedAndStaysAsItWas)
{
    const QString path = Path(QStringLiteral("g.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Replacing a file by rename needs rights on the folder, not on the file, so the save has to
    // look at the file's own mode bits.
    const QString error = WriteWholeFile(path, "new");
    // Refused even for root, whom the system would let write it.
    EXPECT_EQ(error, qt_error_string(EACCES));
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(ModeOf(path) & 07777, 0444u);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("g.g01")});
}

TEST_F(SaveOver, TheFormerPermissionBitsAreKept)
{
    // 0664 has a group write bit that a usual umask of 022 would take from a new file, so the bits
    // must be set explicitly. 0200 can be written but not read, so for an ordinary user the save
    // must not depend on reading the former file.
    for (const mode_t mode : {0600u, 0640u, 0604u, 0664u, 0200u}) {
        const QString path = Path(QStringLiteral("m.txt"));
        ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(WriteWholeFile(path, "new").isEmpty()) << std::oct << mode;
        EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
        ::chmod(QFile::encodeName(path).constData(), 0600);
        // Readable for its owner only because the mode was just set to 0600; this also readies the
        // file for the next round.
        EXPECT_EQ(ReadAll(path), QByteArray("new"));
    }
}

TEST_F(SaveOver, TheFormerOwnerAndGroupAreKeptWhereAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const QString path = Path(QStringLiteral("o.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // Plain numbers are enough for chown; no account or group with these ids has to exist.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1234, 5678), 0);
    ASSERT_TRUE(WriteWholeFile(path, "new").isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
}

TEST_F(SaveOver, ASymbolicLinkIsWrittenThroughToItsTarget)
{
    // Absolute, relative, a chain of two, and a link whose target does not exist yet.
    QDir(dir_.path()).mkdir(QStringLiteral("data"));
    const QString target = Path(QStringLiteral("data/real.g01"));
    struct Case {
        const char* name;
        // Stored in the link as it stands. A relative text is resolved from the folder of the
        // link, not from the working directory.
        QString linkTo;
        bool targetExists;
    };
    // The order matters: "chain" points to the link "absolute", which the loop has made by then.
    const Case cases[] = {
        {"absolute", target, true},
        {"relative", QStringLiteral("data/real.g01"), true},
        {"chain", Path(QStringLiteral("absolute")), true},
        {"dangling", QStringLiteral("data/new.g01"), false},
    };
    ASSERT_TRUE(WriteWholeFile(target, "former").isEmpty());
    for (const Case& c : cases) {
        const QString link = Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(QFile::link(c.linkTo, link)) << c.name;
        // The bytes differ in each round, so content left by the round before cannot pass for the
        // new one.
        const QByteArray bytes = QByteArray("through ") + c.name;
        ASSERT_TRUE(WriteWholeFile(link, bytes).isEmpty()) << c.name;
        // A rename over the link itself would turn it into a regular file and leave the target
        // with its old content.
        EXPECT_TRUE(QFileInfo(link).isSymbolicLink()) << c.name;
        EXPECT_EQ(ReadAll(link), bytes) << c.name;
        if (c.targetExists) {
            EXPECT_EQ(ReadAll(target), bytes) << c.name;
        }
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("data/new.g01"))), QByteArray("through dangling"));
    EXPECT_EQ(Entries(Path(QStringLiteral("data"))), (QStringList{QStringLiteral("new.g01"), QStringLiteral("real.g01")}));
}

TEST_F(SaveOver, ALinkLoopIsReported)
{
    // Makes a point to b, which does not exist yet; the next line closes the loop by pointing b to
    // a.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("b")), Path(QStringLiteral("a"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("a")), Path(QStringLiteral("b"))));
    // Following the links reaches no file, so the save has to give up with an error and leave both
    // links in place.
    EXPECT_FALSE(WriteWholeFile(Path(QStringLiteral("a")), "x").isEmpty());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a"))).isSymbolicLink());
}

TEST_F(SaveOver, AHardLinkedFileIsRewrittenSoThatEveryNameSeesTheNewContent)
{
    const QString first = Path(QStringLiteral("first.txt"));
    const QString second = Path(QStringLiteral("second.txt"));
    // Longer than the "new" that follows, so a rewrite in place that failed to cut the file would
    // leave an old tail.
    ASSERT_TRUE(WriteWholeFile(first, "a rather longer former content").isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0640), 0);
    // A rename would give this name a new file and leave the other name with the former content,
    // so here the bytes must go into the existing file.
    ASSERT_TRUE(WriteWholeFile(second, "new").isEmpty());
    EXPECT_EQ(ReadAll(first), QByteArray("new"));
    EXPECT_EQ(ReadAll(second), QByteArray("new"));
    ASSERT_TRUE(WriteWholeFile(first, "newer and longer than before").isEmpty());
    EXPECT_EQ(ReadAll(second), QByteArray("newer and longer than before"));
    EXPECT_EQ(ModeOf(second) & 07777, 0640u);
    EXPECT_EQ(Entries(dir_.path()), (QStringList{QStringLiteral("first.txt"), QStringLiteral("second.txt")}));
}

TEST(WriteWholeFile, AFullDiskLeavesAHardLinkedFileWhole)
{
    testing_support::ScopedTmpfs fs(64);
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(WriteWholeFile(path, QByteArray(8 << 10, 'f')).isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(fs.FilePath(QStringLiteral("h.bin"))).constData()), 0);
    // The former 8 KiB fit and the new 1 MiB do not. A file rewritten in place has no untouched
    // original to fall back on, so the lack of room must be noticed before old bytes are lost.
    const QString error = WriteWholeFile(path, QByteArray(1 << 20, 'x'));
    EXPECT_TRUE(error.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(ReadAll(fs.FilePath(QStringLiteral("h.bin"))), QByteArray(8 << 10, 'f'));
}

// A source of `count` pieces "<i>:" followed by `size` bytes of the letter
// 'a' + i, the fourth one empty; counts its calls.
struct PieceSource {
    int count;
    int size;
    // Also the index of the next piece, so one object serves for a single pass through its source.
    int calls = 0;
    QByteArray Expected() const
    {
        QByteArray all;
        for (int i = 0; i < count; ++i)
            all += Piece(i);
        return all;
    }
    // With size 3, piece 1 is "1:bbb". The empty piece in the middle shows that the content ends
    // when the source returns false, not at an empty piece. The remainder by 26 keeps the letters
    // within a to z.
    static QByteArray Piece(int i, int size)
    {
        return i == 3 ? QByteArray() : QByteArray::number(i) + ':' + QByteArray(size, char('a' + i % 26));
    }
    QByteArray Piece(int i) const { return Piece(i, size); }
    // The function returned holds a pointer to this object, which must therefore outlive it.
    ByteSource Source()
    {
        return [this](QByteArray& piece) {
            piece.resize(0);
            piece += Piece(calls, size);
            ++calls;
            // False comes along with the last piece, not after it: with count 12 the twelfth call
            // still fills the piece, and no thirteenth follows.
            return calls < count;
        };
    }
};

TEST_F(SaveOver, AFileMadePieceByPieceHoldsThePiecesInOrder)
{
    const QString path = Path(QStringLiteral("run.txt"));
    // Eleven filled pieces and the empty one, 55024 bytes in all.
    PieceSource fresh{12, 5000};
    ASSERT_TRUE(WriteWholeFile(path, fresh.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), fresh.Expected());
    EXPECT_EQ(fresh.calls, 12);
    // Much shorter than the save before, so nothing of the former content may remain behind it.
    PieceSource over{3, 10};
    ASSERT_TRUE(WriteWholeFile(path, over.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), over.Expected());
    // A hard-linked file is rewritten in place from the collected pieces.
    const QString other = Path(QStringLiteral("other.txt"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    PieceSource linked{7, 100};
    ASSERT_TRUE(WriteWholeFile(other, linked.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), linked.Expected());
    // The temporary source object lives to the end of the whole expression, so the pointer inside
    // its function stays valid while the bytes are collected.
    EXPECT_EQ(CollectBytes(PieceSource{5, 3}.Source()), PieceSource({5, 3}).Expected());
    EXPECT_EQ(Entries(dir_.path()), (QStringList{QStringLiteral("other.txt"), QStringLiteral("run.txt")}));
    // A refused target never asks for the content.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    PieceSource refused{4, 10};
    EXPECT_FALSE(WriteWholeFile(path, refused.Source()).isEmpty());
    EXPECT_EQ(refused.calls, 0);
}

TEST(WriteWholeFile, AFullDiskMidwayThroughThePiecesKeepsTheFormerFile)
{
    testing_support::ScopedTmpfs fs(64);
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // Up to 39 filled pieces of 32 KiB, about 1.2 MiB, so the room runs out before the last one is
    // asked for.
    PieceSource big{40, 32 << 10};
    const QString error = WriteWholeFile(path, big.Source());
    EXPECT_TRUE(error.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_LT(big.calls, 40);  // stopped at the failure
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    // The partly written temporary file must be gone as well.
    EXPECT_EQ(Entries(fs.FilePath(QString())), QStringList{QStringLiteral("g.bin")});
}

TEST_F(SaveOver, SpecialFilesAreRefusedWithoutBlocking)
{
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    EXPECT_EQ(WriteWholeFile(Path(QStringLiteral("folder.g01")), "x"), qt_error_string(EISDIR));
    const QString fifo = Path(QStringLiteral("pipe.g01"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Opening a FIFO for writing normally waits for a reader, and none comes here, so a save that
    // simply opened the path would hang. The FIFO must not be replaced by a regular file either.
    EXPECT_FALSE(WriteWholeFile(fifo, "x").isEmpty());
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST_F(SaveOver, ANameOfTheLongestLengthIsWrittenAndNoTemporaryFileIsLeft)
{
    // A temporary name made by adding to this one would be too long for the file system, so it has
    // to be formed independently of the target's name.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".g01");  // 255 bytes, the limit
    ASSERT_TRUE(WriteWholeFile(Path(name), "one").isEmpty());
    // The second save meets an existing file, which the first did not.
    ASSERT_TRUE(WriteWholeFile(Path(name), "two").isEmpty());
    EXPECT_EQ(ReadAll(Path(name)), QByteArray("two"));
    EXPECT_EQ(Entries(dir_.path()), QStringList{name});
}

TEST_F(SaveOver, TemporaryFilesOfEndedProcessesAreRemovedOnTheNextSaveThere)
{
    const QString ended = QStringLiteral(".rm9.%1.0badf00d.tmp").arg(EndedProcessId());
    // The parent process is still running, so a file bearing its id may be in use and has to stay.
    const QString running = QStringLiteral(".rm9.%1.0badf00d.tmp").arg(::getppid());
    // Near misses that must be left alone: an id that is not a number, no leading dot, and a
    // further ending after .tmp.
    const QStringList notOurs = {QStringLiteral(".rm9.x.0badf00d.tmp"), QStringLiteral("rm9.1.0badf00d.tmp"),
                                 QStringLiteral(".rm9.5.0badf00d.tmp.keep")};
    // Each of these writes is itself a save in the folder, so the ended process's file may go
    // before the last one; the check looks only at the final state.
    for (const QString& name : QStringList{ended, running} + notOurs)
        ASSERT_TRUE(WriteWholeFile(Path(name), "left over").isEmpty());
    ASSERT_TRUE(WriteWholeFile(Path(QStringLiteral("g.g01")), "saved").isEmpty());
    QStringList expected = QStringList{running, QStringLiteral("g.g01")} + notOurs;
    // Entries gives the names in order, so the expected list is sorted to match.
    expected.sort();
    EXPECT_EQ(Entries(dir_.path()), expected);
}

TEST_F(SaveOver, OnlyRegularFilesAreOpenedForReading)
{
    const QString regular = Path(QStringLiteral("r.g01"));
    ASSERT_TRUE(WriteWholeFile(regular, "bytes").isEmpty());
    ASSERT_TRUE(QFile::link(regular, Path(QStringLiteral("link.g01"))));
    const QString fifo = Path(QStringLiteral("pipe.g01"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    // A link counts as regular when the file it leads to is.
    for (const char* name : {"r.g01", "link.g01"}) {
        QFile file;
        ASSERT_TRUE(OpenRegularFileForReading(file, Path(QString::fromLatin1(name)))) << name;
        EXPECT_EQ(file.readAll(), QByteArray("bytes")) << name;
    }
    // Opening a FIFO for reading can wait for a writer, so it must be refused without such a wait.
    // The third name does not exist at all.
    for (const char* name : {"pipe.g01", "folder.g01", "missing.g01"}) {
        QFile file;
        EXPECT_FALSE(OpenRegularFileForReading(file, Path(QString::fromLatin1(name)))) << name;
        EXPECT_FALSE(file.isOpen()) << name;
    }
}

}  // namespace
}  // namespace rm9
