#include "common/Errors.h"
#include "common/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    EXPECT_EQ(ReadAll(path), QByteArray("\xCA\xE0\xED\xE0\xEB\r\na\r\n"));
}

TEST(TextFileWriter, ReadOnlyFolderKeepsFormerFileAndNamesTheReason)
{
    testing_support::ScopedTmpfs fs(64);
    if (!fs.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString path = fs.FilePath(QStringLiteral("r.txt"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    ASSERT_TRUE(fs.MakeReadOnly());
    TextFileWriter w(path);
    w.WriteLine(QStringLiteral("new"));
    try {
        w.Commit();
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("r.txt"))) << e.Text().toStdString();
        EXPECT_TRUE(e.Text().contains(QStringLiteral("Read-only"), Qt::CaseInsensitive)) << e.Text().toStdString();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
}

TEST(WriteWholeFile, MissingFolderIsReported)
{
    QTemporaryDir dir;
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
    const QString error = WriteWholeFile(path, QByteArray(1 << 20, 'x'));
    EXPECT_TRUE(error.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
}

}  // namespace
}  // namespace rm9
