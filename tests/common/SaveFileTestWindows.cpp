// What only Windows has of WriteWholeFile and OpenRegularFileForReading: a
// file held open by another program, paths beyond MAX_PATH, attributes.
#include "common/Errors.h"
#include "common/ReadFile.h"
#include "common/SaveFile.h"
#include "common/WindowsErrorText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <windows.h>

#include "common/SaveFileTestSupport.h"
#include "support/FileBytes.h"

namespace rm9 {
namespace {

using testing_support::ReadAll;

// A handle on `path` as another program would hold it: open for reading,
// sharing reading only, so the file can be neither written nor replaced.
class HeldOpen {
public:
    // OPEN_EXISTING creates nothing, so a missing file leaves INVALID_HANDLE_VALUE here; the tests
    // assert IsOpen() before they rely on the lock.
    explicit HeldOpen(const QString& path)
        : handle_(::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldOpen() { Close(); }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close()
    {
        if (IsOpen())
            ::CloseHandle(handle_);
        // Resetting the handle makes a second Close() do nothing, so the destructor may follow an
        // explicit Close() without closing the handle twice.
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

DWORD AttributesOf(const QString& path)
{
    return ::GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

TEST_F(SaveOver, AFileHeldOpenByAnotherProgramStaysWholeAndTheSystemSaysWhy)
{
    const QString path = Path(QStringLiteral("g.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    HeldOpen other(path);
    ASSERT_TRUE(other.IsOpen());
    EXPECT_EQ(WriteWholeFile(path, "new"), WindowsErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    // Entries() lists hidden names too, so a temporary file left behind by the refused write would
    // show up as a second name.
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("g.g01")});
    // With the handle gone the same write succeeds, which shows that the refusal came from the
    // sharing mode and not from the path.
    other.Close();
    ASSERT_TRUE(WriteWholeFile(path, "new").isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
}

TEST_F(SaveOver, APathLongerThanMaxPathIsWrittenReplacedAndRead)
{
    QString folder = dir_.path();
    // Each turn adds 47 characters, 7 for "/папка-" and 40 for the d's, until the folder has at
    // least MAX_PATH + 40 = 300. The length comes from many short components because a single name
    // has a limit of its own.
    while (folder.size() < MAX_PATH + 40)
        folder += QStringLiteral("/папка-") + QString(40, QLatin1Char('d'));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/run.g01");
    ASSERT_GT(path.size(), MAX_PATH);
    ASSERT_TRUE(WriteWholeFile(path, "one").isEmpty());
    PieceSource pieces{5, 100};
    // This write replaces "one" from a source of five pieces. The fourth is empty and the fifth
    // comes together with the return value false, so neither an empty piece nor that last one may
    // be dropped.
    ASSERT_TRUE(WriteWholeFile(path, pieces.Source()).isEmpty());
    QFile file;
    ASSERT_TRUE(OpenRegularFileForReading(file, path));
    EXPECT_EQ(file.readAll(), pieces.Expected());
    EXPECT_EQ(Entries(folder), QStringList{QStringLiteral("run.g01")});
}

TEST_F(SaveOver, AHiddenFileStaysHidden)
{
    const QString path = Path(QStringLiteral("g.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "former").isEmpty());
    // The attribute is set between the two writes, so the second one has to carry it over to the
    // new contents.
    ASSERT_TRUE(::SetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteWholeFile(path, "new").isEmpty());
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
    EXPECT_TRUE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("g.g01")});
}

TEST_F(SaveOver, AFileHeldOpenIsStillReadable)
{
    const QString path = Path(QStringLiteral("r.g01"));
    ASSERT_TRUE(WriteWholeFile(path, "bytes").isEmpty());
    HeldOpen other(path);
    ASSERT_TRUE(other.IsOpen());
    QFile file;
    // The other handle shares reading, so a reader is let in where a writer gets
    // ERROR_SHARING_VIOLATION.
    ASSERT_TRUE(OpenRegularFileForReading(file, path));
    EXPECT_EQ(file.readAll(), QByteArray("bytes"));
}

}  // namespace
}  // namespace rm9
