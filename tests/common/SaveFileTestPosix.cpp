// What only POSIX systems have of WriteWholeFile and OpenRegularFileForReading:
// permission bits, owners, symbolic and hard links, FIFOs.
#include "common/Errors.h"
#include "common/ReadFile.h"
#include "common/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

#include "common/SaveFileTestSupport.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"

namespace rm9 {
namespace {

using testing_support::ReadAll;

// Uses lstat, so a symbolic link would report its own mode and not its target's. The result
// includes the file type bits, which is why callers mask with 07777 or test it with S_ISFIFO. If
// the call fails, the expectation fails and the zeroed structure gives 0.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode;
}

TEST_F(SaveOver, AFileWithoutWritePermissionIsRefusedAndStaysAsItWas)
{
    const QString path = Path(QStringLiteral("g.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // Removes write permission for everyone, the owner included.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QString error = WriteWholeFile(path, "new");
    // Refused even for root, whom the system would let write it.
    EXPECT_EQ(error, qt_error_string(EACCES));
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(ModeOf(path) & 07777, 0444u);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("g.g01")});
}

TEST_F(SaveOver, TheFormerPermissionBitsAreKept)
{
    // Every mode keeps the owner's write bit, since a file without it is refused. 0664 includes
    // group write, which a common umask of 022 would strip from a newly created file, so the bits
    // have to be set explicitly. 0200 denies reading even to the owner: the save must manage
    // without reading the former file, and the test restores 0600 before it reads the result.
    for (const mode_t mode : {0600u, 0640u, 0604u, 0664u, 0200u}) {
        const QString path = Path(QStringLiteral("m.txt"));
        ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(WriteWholeFile(path, "new").isEmpty()) << std::oct << mode;
        EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
        ::chmod(QFile::encodeName(path).constData(), 0600);
        EXPECT_EQ(ReadAll(path), QByteArray("new"));
    }
}

TEST_F(SaveOver, TheFormerOwnerAndGroupAreKeptWhereAllowed)
{
    // Giving a file away needs privileges, so an ordinary user's run is skipped and not failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const QString path = Path(QStringLiteral("o.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // The numeric ids need no matching account. They differ from each other, so a swap of user and
    // group would show.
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
        QString linkTo;
        bool targetExists;
    };
    // Order matters: the chain case points to the link that the first case creates. The relative
    // targets are resolved from the folder that holds the link, not from the working directory.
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
        // The bytes differ in every round, so content left by an earlier case cannot pass for a
        // successful write.
        const QByteArray bytes = QByteArray("through ") + c.name;
        ASSERT_TRUE(WriteWholeFile(link, bytes).isEmpty()) << c.name;
        // Renaming a new file over the link would replace the link itself and leave the target as
        // it was. The link has to survive and the target has to change.
        EXPECT_TRUE(QFileInfo(link).isSymbolicLink()) << c.name;
        EXPECT_EQ(ReadAll(link), bytes) << c.name;
        // The dangling link leads to another file, so the first target does not hold this round's
        // bytes. Its own target is checked after the loop.
        if (c.targetExists) {
            EXPECT_EQ(ReadAll(target), bytes) << c.name;
        }
    }
    EXPECT_EQ(ReadAll(Path(QStringLiteral("data/new.g01"))), QByteArray("through dangling"));
    // The link targets lie in this folder, so a forgotten temporary file beside them would be
    // listed here.
    EXPECT_EQ(Entries(Path(QStringLiteral("data"))), (QStringList{QStringLiteral("new.g01"), QStringLiteral("real.g01")}));
}

TEST_F(SaveOver, ALinkLoopIsReported)
{
    // The first argument is the target and the second the link's name, so a points to b and then b
    // back to a. Following them never reaches a file.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("b")), Path(QStringLiteral("a"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("a")), Path(QStringLiteral("b"))));
    EXPECT_FALSE(WriteWholeFile(Path(QStringLiteral("a")), "x").isEmpty());
    // The failed save must not have put a regular file in the link's place.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("a"))).isSymbolicLink());
}

TEST_F(SaveOver, AHardLinkedFileIsRewrittenSoThatEveryNameSeesTheNewContent)
{
    const QString first = Path(QStringLiteral("first.txt"));
    const QString second = Path(QStringLiteral("second.txt"));
    ASSERT_TRUE(WriteWholeFile(first, "a rather longer former content").isEmpty());
    // Both names now refer to one inode. Replacing a name by renaming would give it a new inode
    // and leave the other name with the old content.
    ASSERT_EQ(::link(QFile::encodeName(first).constData(), QFile::encodeName(second).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0640), 0);
    // The new content is much shorter than the old, so the file also has to be cut to length, or
    // the tail of the former text would remain. The save after it makes the file grow again, this
    // time through the other name.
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
    testing_support::SmallDisk fs(64);
    if (!fs.Ready())
        GTEST_SKIP() << fs.WhyNot().toStdString();
    const QString path = fs.FilePath(QStringLiteral("g.bin"));
    // Puts 8192 known bytes in place first. Rewriting in place leaves no separate former copy to
    // fall back on, so the failing save must not cost any of them.
    ASSERT_TRUE(WriteWholeFile(path, QByteArray(8 << 10, 'f')).isEmpty());
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(fs.FilePath(QStringLiteral("h.bin"))).constData()), 0);
    const QString error = WriteWholeFile(path, QByteArray(1 << 20, 'x'));
    EXPECT_EQ(error, testing_support::DiskFullText());
    // Read through the second name, which would reveal damage to the shared inode.
    EXPECT_EQ(ReadAll(fs.FilePath(QStringLiteral("h.bin"))), QByteArray(8 << 10, 'f'));
}

TEST_F(SaveOver, AHardLinkedFileMadePieceByPieceIsRewrittenFromTheCollectedPieces)
{
    const QString path = Path(QStringLiteral("run.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // A hard-linked file is rewritten in place from the collected pieces.
    const QString other = Path(QStringLiteral("other.txt"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    PieceSource linked{7, 100};
    // Written under one name and read back under the other, so the comparison holds only if the
    // link between them is kept.
    ASSERT_TRUE(WriteWholeFile(other, linked.Source()).isEmpty());
    EXPECT_EQ(ReadAll(path), linked.Expected());
    EXPECT_EQ(Entries(dir_.path()), (QStringList{QStringLiteral("other.txt"), QStringLiteral("run.txt")}));
}

// A hard-linked file's pieces are collected first: a source that throws
// then leaves the file whole and its descriptor closed.
TEST_F(SaveOver, ASourceThatThrowsLeavesAHardLinkedFileWholeAndNoDescriptorOpen)
{
    const QString path = Path(QStringLiteral("run.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    const QString other = Path(QStringLiteral("other.txt"));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    // Listing the folder opens a descriptor of its own and counts the dot entries, but both counts
    // include these, so they cancel out. Where this folder does not exist, both counts are 0.
    auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).count(); };
    const auto before = openDescriptors();
    // Throws on its very first call, before any byte exists that could be written.
    const ByteSource givingUp = [](QByteArray&) -> bool { throw std::runtime_error("given up"); };
    EXPECT_THROW(WriteWholeFile(other, givingUp), std::runtime_error);
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(Entries(dir_.path()), (QStringList{QStringLiteral("other.txt"), QStringLiteral("run.txt")}));
}

TEST_F(SaveOver, SpecialFilesAreRefusedWithoutBlocking)
{
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    EXPECT_EQ(WriteWholeFile(Path(QStringLiteral("folder.g01")), "x"), qt_error_string(EISDIR));
    const QString fifo = Path(QStringLiteral("pipe.g01"));
    // Opening a FIFO for writing normally waits until a reader opens it, and none does here. A
    // save that blocked would show up as a hanging test, not as a failed expectation.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    EXPECT_FALSE(WriteWholeFile(fifo, "x").isEmpty());
    // The pipe must still be a pipe and not have been replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

TEST_F(SaveOver, OnlyRegularFilesAreOpenedForReading)
{
    const QString regular = Path(QStringLiteral("r.g01"));
    ASSERT_TRUE(WriteWholeFile(regular, "bytes").isEmpty());
    ASSERT_TRUE(QFile::link(regular, Path(QStringLiteral("link.g01"))));
    const QString fifo = Path(QStringLiteral("pipe.g01"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QDir(dir_.path()).mkdir(QStringLiteral("folder.g01"));
    // A symbolic link is accepted when it leads to a regular file: what counts is the file at its
    // end, not the link.
    for (const char* name : {"r.g01", "link.g01"}) {
        QFile file;
        ASSERT_TRUE(OpenRegularFileForReading(file, Path(QString::fromLatin1(name)))) << name;
        EXPECT_EQ(file.readAll(), QByteArray("bytes")) << name;
    }
    // Nobody writes to the pipe, so an ordinary blocking open for reading would wait here forever.
    for (const char* name : {"pipe.g01", "folder.g01", "missing.g01"}) {
        QFile file;
        EXPECT_FALSE(OpenRegularFileForReading(file, Path(QString::fromLatin1(name)))) << name;
        EXPECT_FALSE(file.isOpen()) << name;
    }
}

}  // namespace
}  // namespace rm9
