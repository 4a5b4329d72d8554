/*
 * Exercises saving and loading of channel graph files on real files in a temporary folder, with
 * fake prompts that answer the file dialogs and record message boxes. A test fills the panel,
 * queues a file answer or sets the graph file name, runs a command, then compares bytes on disk,
 * recorded boxes and the panel's points and marks. An answer has to be queued before its command,
 * as a dialog without one counts as cancelled. Points are compared by bit pattern, so NaN and
 * signed zeros count too. Later tests make writes and allocations fail, to see that former files
 * and points survive.
 */
#include "files/GraphFiles.h"

#include "common/Command.h"
#include "common/Errors.h"
#include "common/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>

#include "FailingAllocations.h"
#include "channels/PointStore.h"
#include "support/FileBytes.h"
#include "support/FakePrompts.h"
#include "support/StoreSeries.h"
#include "support/TestFiles.h"

namespace rm9::files {
namespace {

using testing_support::ReadAll;
using testing_support::StorePanel;

using channels::Point;

// Points as text, one line each, with X and Y as the hexadecimal of their bits. Comparing doubles
// directly would fail for any NaN, which is unequal to itself, and would take -0.0 for 0.0; here
// -0.0 gives 8000000000000000 and 0.0 gives 0.
QByteArray Bits(const std::vector<Point>& points)
{
    QByteArray bytes;
    for (const Point& p : points) {
        bytes.append(QByteArray::number(std::bit_cast<quint64>(p.x), 16)).append(' ');
        bytes.append(QByteArray::number(std::bit_cast<quint64>(p.y), 16)).append('\n');
    }
    return bytes;
}

// A binary graph file made by hand: the count, then the X, Y pairs.
QByteArray GraphFile(qint32 count, const std::vector<Point>& points)
{
    // The four bytes need no initial value, as the count fills them all at once. The count is not
    // checked against the number of points: the tests use that to make headers that promise more
    // or fewer pairs than follow.
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(count, bytes.data());
    for (const Point& p : points) {
        for (const double v : {p.x, p.y}) {
            char b[8];
            // Going through an integer keeps every bit, the payload of a NaN included, and gives
            // the same file on a machine of either byte order.
            qToLittleEndian(std::bit_cast<quint64>(v), b);
            bytes.append(b, 8);
        }
    }
    return bytes;
}

class GraphFilesTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // The points go to ReplaceSorted as they stand, so a caller lists them in rising X with NaN
    // last.
    void Fill(int channel, const std::vector<Point>& points, bool marked)
    {
        panel_.SeriesOf(channel).ReplaceSorted(points);
        panel_.SetMarked(channel, marked);
    }
    // A failed assertion here leaves only this function: the test is marked as failed but runs on.
    // WriteWholeFile answers with an error text, which is empty on success.
    void Put(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(WriteWholeFile(Path(name), bytes).isEmpty()); }
    // Folders are listed too, so one made in the place of a file shows up in the comparison. The
    // names come sorted, and the expected lists must be in that order.
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
    channels::MemoryChannelPanel panel_;
    testing_support::FakePrompts prompts_;
    // Built from the panel and the prompts, so it must stay declared after them: members are
    // initialised in the order of their declaration.
    GraphFiles files_{panel_, prompts_, QLatin1Char('.')};
};

// All these values are exact in binary, so both the bytes and the decimal text of the files can be
// written out by hand.
const std::vector<Point> kThreePoints = {{0, 10}, {1.5, 12.25}, {3, 9}};

TEST_F(GraphFilesTest, SaveWritesMarkedChannelsByteForByte)
{
    Fill(1, kThreePoints, true);
    Fill(3, {{1, 1}}, false);
    Put(QStringLiteral("run.g03"), "former");
    prompts_.fileAnswers.push_back(Path(QStringLiteral("run.c01")));

    files_.SaveCommand();

    ASSERT_EQ(prompts_.requests.size(), 1u);
    const FileDialogRequest& dialog = prompts_.requests[0];
    EXPECT_EQ(dialog.filter, QStringLiteral("Таблица        *.c?\? (*.c?\?);;График          *.g?\? (*.g?\?)"));
    EXPECT_TRUE(dialog.defaultSuffix.isEmpty());
    EXPECT_FALSE(dialog.confirmOverwrite);
    EXPECT_EQ(files_.GraphFileName(), Path(QStringLiteral("run.c01")));
    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('\n').toStdString();

    // The length has to be given, because the bytes contain zeros at which a constructor without
    // it would stop. It is 4 bytes of count and 3 pairs of 16 bytes: 52.
    const QByteArray binary("\x03\x00\x00\x00"
                            "\x00\x00\x00\x00\x00\x00\x00\x00" "\x00\x00\x00\x00\x00\x00\x24\x40"
                            "\x00\x00\x00\x00\x00\x00\xF8\x3F" "\x00\x00\x00\x00\x00\x80\x28\x40"
                            "\x00\x00\x00\x00\x00\x00\x08\x40" "\x00\x00\x00\x00\x00\x00\x22\x40",
                            52);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("run.g01"))), binary);
    // Unlike in the combined file, the numbers here are not padded to a field width.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("run.c01"))), QByteArray("0.00\t 10.000\r\n1.50\t 12.250\r\n3.00\t 9.000\r\n"));
    // Channels not written keep their files.
    EXPECT_EQ(ReadAll(Path(QStringLiteral("run.g03"))), QByteArray("former"));
    // One command writes the binary and text files of each marked channel and then run.all. The
    // extension of the chosen name, .c01, is replaced for each of them.
    EXPECT_EQ(Files(), (QStringList{"run.all", "run.c01", "run.g01", "run.g03"}));

    // The next dialog starts from the graph file name.
    files_.SaveCommand();
    // No answer was queued for this second dialog, so it is cancelled, but its request is recorded
    // all the same.
    EXPECT_EQ(prompts_.requests.back().initialPath, Path(QStringLiteral("run.c01")));
}

TEST_F(GraphFilesTest, CombinedFilePairsPointsByIndex)
{
    // Three points here against five in channel 5: the file has as many lines as the longest
    // marked channel, and a channel that has run out leaves blank fields. Channel 6 is longer
    // still but not marked, so it adds no sixth line.
    Fill(2, {{0, 1}, {1.5, -2.25}, {3, 1234.5678}}, true);
    // Values picked for the number text: 40.125 rounds to 40.13, -0.0004 becomes 0.000 without a
    // minus sign, and 12345678.500 with its 12 characters overflows the field of 10 and is written
    // whole rather than cut.
    Fill(5, {{0, 0.001}, {10, -0.5}, {20, 100}, {30, 12345678.5}, {40.125, -0.0004}}, true);
    Fill(6, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}, false);
    files_.SetGraphFileName(Path(QStringLiteral("lab")));

    files_.WriteAllChannels();

    // The group of a channel with nothing to write: two fields of 10 blanks, each followed by a
    // tab and a blank, 24 characters in all.
    const QByteArray blank = "          \t           \t ";
    // The heading ends right after y8, while the lines of data keep the tab and blank after their
    // last field.
    const QByteArray expected =
        "        x1\t         y1\t         x2\t         y2\t         x3\t         y3\t         x4\t         y4\t "
        "        x5\t         y5\t         x6\t         y6\t         x7\t         y7\t         x8\t         y8\r\n"
        + blank + "      0.00\t      1.000\t " + blank + blank + "      0.00\t      0.001\t " + blank + blank + blank + "\r\n"
        + blank + "      1.50\t     -2.250\t " + blank + blank + "     10.00\t     -0.500\t " + blank + blank + blank + "\r\n"
        + blank + "      3.00\t   1234.568\t " + blank + blank + "     20.00\t    100.000\t " + blank + blank + blank + "\r\n"
        + blank + blank + blank + blank + "     30.00\t 12345678.500\t " + blank + blank + blank + "\r\n"
        + blank + blank + blank + blank + "     40.13\t      0.000\t " + blank + blank + blank + "\r\n";
    EXPECT_EQ(ReadAll(Path(QStringLiteral("lab.all"))), expected);
}

TEST_F(GraphFilesTest, EmptyMarkedChannelIsReportedAndTheOthersWritten)
{
    Fill(2, {{1, 2}}, true);
    Fill(4, {}, true);
    Fill(7, {{3, 4}}, true);
    prompts_.fileAnswers.push_back(Path(QStringLiteral("run")));

    files_.SaveCommand();

    // The empty channel costs one box and nothing more: channel 7, which comes after it, still
    // gets its files below.
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Нет данных в канале 04")});
    EXPECT_EQ(Files(), (QStringList{"run.all", "run.c02", "run.c07", "run.g02", "run.g07"}));
}

TEST_F(GraphFilesTest, NothingIsWrittenWhenCancelledOrNothingMarked)
{
    Fill(1, kThreePoints, true);
    files_.SetGraphFileName(Path(QStringLiteral("old.c01")));
    files_.SaveCommand();  // no answer: cancelled
    EXPECT_EQ(files_.GraphFileName(), Path(QStringLiteral("old.c01")));

    panel_.SetMarked(1, false);
    prompts_.fileAnswers.push_back(Path(QStringLiteral("run")));
    files_.SaveCommand();

    // Even with a name chosen, an unmarked panel leaves no file at all, not even a run.all holding
    // just its heading.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

TEST_F(GraphFilesTest, SaveThenLoadGivesTheSamePointsBitForBit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The points are already in the order a load gives: NaN comes last, and -0.0 and 0.0 count as
    // equal X, so they keep their places. Any step that did arithmetic on the values could change
    // the signalling NaN or flush the denormal ones.
    const std::vector<Point> points = {
        {-std::numeric_limits<double>::infinity(), 1},
        {-1e300, -0.0},
        {-0.0, std::bit_cast<double>(0x7FF8DEADBEEF0001ull)},  // NaN with a payload
        {0.0, std::bit_cast<double>(0x7FF0000000000001ull)},   // signalling NaN
        {0.0, std::numeric_limits<double>::denorm_min()},
        {4.9e-310, -2.5e-320},
        {0.1, std::numeric_limits<double>::max()},
        {1e15, std::numeric_limits<double>::lowest()},
        {std::bit_cast<double>(0xFFF8000000000123ull), nan},
    };
    Fill(4, points, true);
    prompts_.fileAnswers.push_back(Path(QStringLiteral("run.g04")));
    files_.SaveCommand();
    // The channel is emptied and its mark removed, so the checks below can pass only through what
    // the load reads from the file.
    panel_.SeriesOf(4).Clear();
    panel_.SetMarked(4, false);

    prompts_.fileAnswers.push_back(Path(QStringLiteral("run.g04")));
    files_.LoadCommand();

    EXPECT_EQ(prompts_.requests.back().filter, QStringLiteral("График             *.g?\? (*.g?\?)"));
    EXPECT_EQ(Bits(panel_.SeriesOf(4).Points()), Bits(points));
    EXPECT_TRUE(panel_.IsMarked(4));
    EXPECT_TRUE(panel_.SeriesOf(4).Active());
    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('\n').toStdString();

    // The open dialog starts from its own last file; the graph file name stays.
    files_.SetGraphFileName(Path(QStringLiteral("other")));
    files_.LoadCommand();  // cancelled
    EXPECT_EQ(prompts_.requests.back().initialPath, Path(QStringLiteral("run.g04")));
    EXPECT_EQ(files_.GraphFileName(), Path(QStringLiteral("other")));
    EXPECT_EQ(Bits(panel_.SeriesOf(4).Points()), Bits(points));
}

TEST_F(GraphFilesTest, LoadSortsByXKeepingFileOrderOfEqualX)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Y numbers the pairs in file order, so the result shows whether the sort is stable: the two
    // pairs with X 1 must stay 3 then 6, those with X 3 must stay 1 then 4. NaN needs its own
    // rule, since a plain less-than is false for it both ways and gives no valid order for a sort.
    Put(QStringLiteral("run.g06"), GraphFile(6, {{3, 1}, {nan, 2}, {1, 3}, {3, 4}, {-2, 5}, {1, 6}}));
    // The former point must be replaced, not added to, and the load must set the mark. Channel 2,
    // filled next, must come through with its point and its label.
    Fill(6, {{100, 100}}, false);
    Fill(2, {{7, 7}}, true);
    panel_.SetNumberLabel(2, QStringLiteral("K+"));

    files_.LoadFile(Path(QStringLiteral("run.g06")));

    EXPECT_EQ(Bits(panel_.SeriesOf(6).Points()), Bits({{-2, 5}, {1, 3}, {1, 6}, {3, 1}, {3, 4}, {nan, 2}}));
    EXPECT_TRUE(panel_.IsMarked(6));
    EXPECT_EQ(Bits(panel_.SeriesOf(2).Points()), Bits({{7, 7}}));
    EXPECT_EQ(panel_.NumberLabel(2), QStringLiteral("K+"));
}

// Files that hold what their count says, and maybe more: the counted points
// are read (none for a count of zero or less) and the rest is ignored.
struct CountCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique in its suite.
    const char* what;
    QByteArray bytes;
    // In the order after loading, by X, not in the order of the file.
    std::vector<Point> points;
};

// The fixture is already a gtest Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CountTest : public GraphFilesTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, ReadsTheCountedPointsAndMarksTheChannel)
{
    Put(QStringLiteral("run.g05"), GetParam().bytes);
    // With points already there, a count of zero has to clear the channel, not just add nothing to
    // it.
    Fill(5, {{1, 1}, {2, 2}}, false);

    files_.LoadFile(Path(QStringLiteral("run.g05")));

    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('|').toStdString();
    EXPECT_EQ(Bits(panel_.SeriesOf(5).Points()), Bits(GetParam().points));
    EXPECT_TRUE(panel_.IsMarked(5));
    EXPECT_TRUE(panel_.SeriesOf(5).Active());
}

// In the last case the count of 2 takes {5, 6} and {3, 4}, which the sort turns round, and {1, 2}
// is ignored although its X is the lowest. In negativeAsText the first four bytes read as -1, so
// the text after them does not matter.
INSTANTIATE_TEST_SUITE_P(
    Files, CountTest,
    ::testing::Values(CountCase{"zero", GraphFile(0, {}), {}},
                      CountCase{"zeroWithPairsAfter", GraphFile(0, {{1, 2}, {3, 4}}), {}},
                      CountCase{"zeroWithAByteAfter", GraphFile(0, {}) + "x", {}},
                      CountCase{"negative", GraphFile(-1, {{1, 2}}), {}},
                      CountCase{"mostNegative", GraphFile(std::numeric_limits<qint32>::min(), {}), {}},
                      CountCase{"negativeAsText", QByteArray("\xFF\xFF\xFF\xFF garbage"), {}},
                      CountCase{"onePairAndAByte", GraphFile(1, {{1, 2}}) + "x", {{1, 2}}},
                      CountCase{"twoOfThreePairs", GraphFile(2, {{5, 6}, {3, 4}, {1, 2}}), {{3, 4}, {5, 6}}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GraphFilesTest, ExtensionNamingNoChannelDropsThePoints)
{
    // Near misses of the form that names a channel: a capital G, a number past the last channel, a
    // single digit, the extension of a text file, and none. Each file is valid in itself, so only
    // its name can decide.
    for (const QString name : {"run.G05", "run.g09", "run.g5", "run.c05", "run"}) {
        Put(name, GraphFile(1, {{1, 2}}));
        files_.LoadFile(Path(name));
    }
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        EXPECT_EQ(panel_.SeriesOf(k).Count(), 0) << k;
        EXPECT_FALSE(panel_.IsMarked(k)) << k;
    }
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

TEST_F(GraphFilesTest, FileThatCannotBeOpenedChangesNothing)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.g03")));
    // A FIFO with no writer (a pipe, a console on Windows) would block an
    // ordinary open for ever.
    const testing_support::SpecialFiles special(dir_.path(), QStringLiteral(".g03"));
    // An empty list would quietly leave only the missing file and the folder to test.
    ASSERT_FALSE(special.Paths().isEmpty());
    Fill(3, {{1, 1}}, false);
    for (const QString& path : QStringList{Path("missing.g03"), Path("folder.g03")} + special.Paths()) {
        files_.LoadFile(path);
        // Must end the test when no box came, as takeFirst needs a list that is not empty. Taking
        // the box out also means that the next path can pass only with a box of its own.
        ASSERT_FALSE(prompts_.boxes.isEmpty()) << path.toStdString();
        const QString box = prompts_.boxes.takeFirst();
        EXPECT_EQ(box, QStringLiteral("Information: Не возможно открыть файл ") + QDir::toNativeSeparators(path))
            << box.toStdString();
    }
    EXPECT_EQ(Bits(panel_.SeriesOf(3).Points()), Bits({{1, 1}}));
    EXPECT_FALSE(panel_.IsMarked(3));
}

struct DamagedCase {
    const char* what;
    QByteArray bytes;
};

class DamagedFileTest : public GraphFilesTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFileTest, IsRefusedAndChangesNothing)
{
    Put(QStringLiteral("bad.g03"), GetParam().bytes);
    Fill(3, {{1, 1}}, false);

    files_.LoadFile(Path(QStringLiteral("bad.g03")));

    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Information: Файл %1 не является файлом графика или повреждён")
                                              .arg(QDir::toNativeSeparators(Path(QStringLiteral("bad.g03"))))});
    EXPECT_EQ(Bits(panel_.SeriesOf(3).Points()), Bits({{1, 1}}));
    EXPECT_FALSE(panel_.IsMarked(3));
}

// A count of n needs 4 + 16 * n bytes. The truncated file has 20 of its 36 bytes, halfAPair 12 of
// 20. The huge count would need about 34 GB, a size that does not fit in 32 bits, so it must be
// refused without wrapping round. The digits of the text file read as a count of 808463920.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(DamagedCase{"empty", QByteArray()},
                      DamagedCase{"short", QByteArray("\x01\x00\x00", 3)},
                      DamagedCase{"truncated", GraphFile(2, {{1, 2}})},
                      DamagedCase{"halfAPair", GraphFile(1, {}) + QByteArray(8, '\0')},
                      DamagedCase{"huge", GraphFile(0x7FFFFFFF, {{1, 2}})},
                      DamagedCase{"text", QByteArray("0.00\t 10.000\r\n")}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GraphFilesTest, BinaryFileThatCannotBeWrittenIsReportedAndTheTextFileWritten)
{
    // A folder with the file's name makes the write fail whatever rights the user running the
    // tests has.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("run.g01")));
    Fill(1, kThreePoints, true);
    files_.SetGraphFileName(Path(QStringLiteral("run")));

    files_.WriteChannel(1);

    ASSERT_EQ(prompts_.boxes.size(), 1);
    // Only the start is compared: the text built with an empty reason must be a prefix of the one
    // shown, which goes on with the system's own reason.
    EXPECT_TRUE(prompts_.boxes[0].startsWith(QStringLiteral("RM-9: ") + IoErrorText(Path(QStringLiteral("run.g01")), QString())))
        << prompts_.boxes[0].toStdString();
    EXPECT_TRUE(prompts_.boxes[0].contains(QStringLiteral("directory"), Qt::CaseInsensitive)) << prompts_.boxes[0].toStdString();
    EXPECT_EQ(ReadAll(Path(QStringLiteral("run.c01"))), QByteArray("0.00\t 10.000\r\n1.50\t 12.250\r\n3.00\t 9.000\r\n"));
}

TEST_F(GraphFilesTest, TextFileThatCannotBeWrittenEndsTheSave)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("run.c02")));
    Fill(2, {{1, 2}}, true);
    Fill(5, {{1, 2}}, true);
    prompts_.fileAnswers.push_back(Path(QStringLiteral("run")));

    // Called without RunCommand, so the exception reaches the test instead of being turned into a
    // box.
    EXPECT_THROW(files_.SaveCommand(), IoError);

    // The binary file of a channel is written before its text file, so run.g02 is there. The
    // exception then ends the command before channel 5 and run.all.
    EXPECT_EQ(Files(), (QStringList{"run.c02", "run.g02"}));
}

// Every file error of "Запись" looks alike: the box under the application
// title, the text with a full stop, whether the command goes on after it (a
// binary graph file) or ends there (a text file).
struct SaveFailureCase {
    const char* what;
    const char* folder;      // made where a file should go; empty: none
    const char* graphName;   // relative to the test folder
    int boxes;
};

class SaveFailureTest : public GraphFilesTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailureTest, EveryFileErrorIsShownInOneStyle)
{
    const SaveFailureCase& c = GetParam();
    if (*c.folder) {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromUtf8(c.folder)));
    }
    Fill(1, kThreePoints, true);
    prompts_.fileAnswers.push_back(Path(QString::fromUtf8(c.graphName)));
    // RunCommand hands the text of an exception that escapes the command to this reporter. Sending
    // it to the same prompts puts both kinds of error, those shown along the way and the one that
    // ended the command, into one list.
    SetEscapedErrorReporter([this](const QString& text) { prompts_.ApplicationError(text); });

    RunCommand([this] { files_.SaveCommand(); });
    // The reporter outlives the test and holds a pointer to the fixture, so it is removed before
    // any assertion can return early.
    SetEscapedErrorReporter(nullptr);

    ASSERT_EQ(prompts_.boxes.size(), c.boxes) << prompts_.boxes.join('|').toStdString();
    for (const QString& box : prompts_.boxes) {
        EXPECT_TRUE(box.startsWith(QStringLiteral("RM-9: Ошибка записи файла"))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(QLatin1Char('.'))) << box.toStdString();
        // A system text that already ends with a full stop must not be given a second one.
        EXPECT_FALSE(box.endsWith(QStringLiteral(".."))) << box.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveFailureTest,
    ::testing::Values(SaveFailureCase{"missingFolder", "", "no/such/folder/run", 2},
                      SaveFailureCase{"binaryFile", "run.g01", "run", 1},
                      SaveFailureCase{"textFile", "run.c01", "run", 1},
                      SaveFailureCase{"combinedFile", "run.all", "run", 1}),
    [](const auto& info) { return std::string(info.param.what); });

struct FailingDiskCase {
    const char* what;
    bool readOnly;
    // A function rather than a string, so the text is fetched while the test runs and not when the
    // cases are built.
    QString (*systemText)();
};

class FailingDiskTest : public GraphFilesTest, public ::testing::WithParamInterface<FailingDiskCase> {};

TEST_P(FailingDiskTest, GivesTheSystemsTextAndKeepsFormerFiles)
{
    testing_support::SmallDisk fs(64);
    if (!fs.Ready()) {
        GTEST_SKIP() << fs.WhyNot().toStdString();
    }
    const QString graphName = fs.FilePath(QStringLiteral("run"));
    // The former files have to be written before the volume is made read-only below.
    ASSERT_TRUE(WriteWholeFile(graphName + ".g01", "former binary").isEmpty());
    ASSERT_TRUE(WriteWholeFile(graphName + ".c01", "former text").isEmpty());
    if (GetParam().readOnly && !fs.MakeReadOnly()) {
        GTEST_SKIP() << "this system cannot make the small volume read-only";
    }
    // 8000 points: 128 KB binary, 160 KB text, more than the disk holds.
    std::vector<Point> points;
    for (int i = 0; i < 8000; ++i)
        points.push_back({i * 0.5, i * 1.25});
    Fill(1, points, true);
    files_.SetGraphFileName(graphName);
    const QString systemText = GetParam().systemText();

    // The two failures arrive by different ways: the binary file's as a box, after which
    // WriteChannel goes on, and the text file's as an exception.
    try {
        files_.WriteChannel(1);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Text().contains(QDir::toNativeSeparators(graphName + ".c01"))) << e.Text().toStdString();
        EXPECT_TRUE(e.Text().contains(systemText)) << e.Text().toStdString();
    }
    ASSERT_EQ(prompts_.boxes.size(), 1);
    EXPECT_TRUE(prompts_.boxes[0].contains(QDir::toNativeSeparators(graphName + ".g01"))) << prompts_.boxes[0].toStdString();
    EXPECT_TRUE(prompts_.boxes[0].contains(systemText)) << prompts_.boxes[0].toStdString();
    EXPECT_EQ(ReadAll(graphName + ".g01"), QByteArray("former binary"));
    EXPECT_EQ(ReadAll(graphName + ".c01"), QByteArray("former text"));
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDiskTest,
                         ::testing::Values(FailingDiskCase{"readOnly", true, &testing_support::SmallDisk::ReadOnlyVolumeText},
                                           FailingDiskCase{"full", false, &testing_support::DiskFullText}),
                         [](const auto& info) { return std::string(info.param.what); });

// Files the user made read-only: the system's text for each, the files whole.
TEST_F(GraphFilesTest, ReadOnlyFilesGiveTheSystemsTextAndStayAsTheyWere)
{
    const QString graphName = Path(QStringLiteral("run"));
    Put(QStringLiteral("run.g01"), "former binary");
    Put(QStringLiteral("run.c01"), "former text");
    ASSERT_TRUE(testing_support::MakeReadOnly(graphName + ".g01"));
    ASSERT_TRUE(testing_support::MakeReadOnly(graphName + ".c01"));
    Fill(1, kThreePoints, true);
    files_.SetGraphFileName(graphName);

    try {
        files_.WriteChannel(1);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Text(), IoErrorText(graphName + ".c01", testing_support::ReadOnlyText()));
    }
    ASSERT_EQ(prompts_.boxes.size(), 1);
    EXPECT_TRUE(prompts_.boxes[0].contains(IoErrorText(graphName + ".g01", testing_support::ReadOnlyText())))
        << prompts_.boxes[0].toStdString();
    EXPECT_EQ(ReadAll(graphName + ".g01"), QByteArray("former binary"));
    EXPECT_EQ(ReadAll(graphName + ".c01"), QByteArray("former text"));
    // Write permission is given back so that the temporary folder can be removed on systems that
    // refuse to delete read-only files.
    testing_support::MakeReadOnly(graphName + ".g01", false);
    testing_support::MakeReadOnly(graphName + ".c01", false);
}

// What a chunk of a PointStore takes: 4096 points and 64 bucket summaries.
constexpr size_t kChunkBytes = channels::PointStore::kChunkSize * 16 + channels::PointStore::kBucketsPerChunk * 16;

// `chunks` chunks of points of a long run, in file order; shuffled, the load
// must sort them.
std::vector<Point> RunPoints(int chunks, bool shuffled)
{
    std::vector<Point> points;
    // X rises strictly, so the sorted order is the order made here: 5 chunks give 20480 points
    // with X from 0 to 204.79. The fixed seed of the shuffle makes a failure repeatable.
    for (qsizetype i = 0; i < chunks * channels::PointStore::kChunkSize; ++i)
        points.push_back({i * 0.01, std::sin(i * 0.001)});
    if (shuffled)
        std::shuffle(points.begin(), points.end(), std::mt19937(5));
    return points;
}

class LoadMemoryTest : public GraphFilesTest {
protected:
    QString MakeFile(const std::vector<Point>& points)
    {
        // A "%2" in the name stays as it is in the texts.
        const QString path = Path(QStringLiteral("run %2.g04"));
        // An EXPECT and not an ASSERT, as the latter returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(WriteWholeFile(path, GraphFile(qint32(points.size()), points)).isEmpty());
        return path;
    }
    StorePanel stores_;
    // A second GraphFiles over the store panel beside the inherited one over vectors. Both report
    // to the same prompts, so a test can check the boxes the same way for either.
    GraphFiles storeFiles_{stores_, prompts_, QLatin1Char('.')};
};

// A load reads the file straight into the memory the channel then takes:
// sorted or not, it needs no more than 1.1 times its points' own size, where
// a whole copy of the file beside the channel's points would take twice.
TEST_F(LoadMemoryTest, TakesLittleMoreThanThePointsOwnSize)
{
    for (const bool shuffled : {false, true}) {
        const std::vector<Point> points = RunPoints(40, shuffled);
        const QString path = MakeFile(points);
        // The expected order is made before the limit begins, so that this copy and its sort do
        // not count against the budget of the load.
        std::vector<Point> sorted = points;
        channels::StableSortByX(sorted);
        {
            // For 40 chunks the points take 2621440 bytes and the budget is about 2883584. The
            // chunks with their summaries take 2662400 of it, which leaves the sort room for
            // little more than three chunks. The limit ends before the points are compared, since
            // the texts of Bits are large blocks too.
            testing_support::LargeAllocationLimit limit(size_t(1.1 * 16 * double(points.size())));
            storeFiles_.LoadFile(path);
            EXPECT_EQ(limit.Refused(), 0) << "shuffled " << shuffled;
        }
        EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('|').toStdString();
        EXPECT_EQ(Bits(stores_.SeriesOf(4).Points()), Bits(sorted)) << "shuffled " << shuffled;
        EXPECT_TRUE(stores_.IsMarked(4));
    }
}

// Running out of memory at any step of a load (the chunks, the merges of the
// sort, the copy a series without a store makes) is told in Russian with the
// file and its count of points, and no channel changes: the channel keeps
// its points and its mark. With memory enough, the same file loads.
struct NoMemoryCase {
    const char* what;
    bool shuffled;
    double chunks;    // the budget, in chunks of the store
    bool storeSeries; // the chart's kind of series, else one over a vector
};

// Found by gtest through the namespace of the type; without it a failure would print the raw bytes
// of the case.
void PrintTo(const NoMemoryCase& c, std::ostream* os)
{
    *os << c.what;
}

class NoMemoryTest : public LoadMemoryTest, public ::testing::WithParamInterface<NoMemoryCase> {};

TEST_P(NoMemoryTest, SaysSoAndChangesNoChannel)
{
    const NoMemoryCase& c = GetParam();
    const std::vector<Point> points = RunPoints(5, c.shuffled);  // 20480 points
    const QString path = MakeFile(points);
    GraphFiles& files = c.storeSeries ? storeFiles_ : files_;
    // The cast gives both branches of the conditional the base type; the two panel classes have no
    // conversion to each other.
    channels::ChannelPanel& panel = c.storeSeries ? static_cast<channels::ChannelPanel&>(stores_) : panel_;
    // Done before the limit begins, so these points take nothing from the budget.
    panel.SeriesOf(4).ReplaceSorted({{1, 1}, {2, 2}});

    {
        testing_support::LargeAllocationLimit limit(size_t(c.chunks * double(kChunkBytes)));
        EXPECT_NO_THROW(files.LoadFile(path));
        // Shows that the load really met the limit.
        EXPECT_GT(limit.Refused(), 0);
    }

    EXPECT_EQ(prompts_.boxes,
              QStringList{QStringLiteral("Information: Недостаточно памяти для чтения файла %1 (точек в файле: 20480). "
                                         "Ни один канал не изменён.")
                              .arg(QDir::toNativeSeparators(path))});
    EXPECT_EQ(Bits(panel.SeriesOf(4).Points()), Bits({{1, 1}, {2, 2}}));
    EXPECT_FALSE(panel.IsMarked(4));

    // The same file and the same GraphFiles again, now without a limit: the failed load must have
    // left nothing behind that stops a later one.
    prompts_.boxes.clear();
    files.LoadFile(path);
    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('|').toStdString();
    EXPECT_EQ(panel.SeriesOf(4).Count(), 20480);
    EXPECT_TRUE(panel.IsMarked(4));
}

// The file fills 5 chunks. A budget of 2.5 refuses the third, one of 4.5 the fifth. With 5.2 all
// five fit, but the 0.2 left, about 13 KB, is too little for the merging of shuffled points. With
// 5.5 they fit as well, but the vector's copy needs 327680 bytes more, nearly five further chunks.
INSTANTIATE_TEST_SUITE_P(
    Loads, NoMemoryTest,
    ::testing::Values(NoMemoryCase{"noChunk", false, 0, true}, NoMemoryCase{"halfTheChunks", false, 2.5, true},
                      NoMemoryCase{"allButOneChunk", false, 4.5, true},
                      NoMemoryCase{"theSortsMerge", true, 5.2, true},
                      NoMemoryCase{"theCopyOfAVectorSeries", false, 5.5, false}),
    [](const auto& info) { return std::string(info.param.what); });

// The combined text file of a long run is written as it is made; on a full
// disk the former file stays whole and the system's text is given.
TEST_F(GraphFilesTest, CombinedFileOnAFullDiskKeepsTheFormerFile)
{
    testing_support::SmallDisk fs(64);
    if (!fs.Ready()) {
        GTEST_SKIP() << fs.WhyNot().toStdString();
    }
    const QString graphName = fs.FilePath(QStringLiteral("run"));
    ASSERT_TRUE(WriteWholeFile(graphName + ".all", "former").isEmpty());
    // 40000 lines, about 7.8 MB in three pieces.
    std::vector<Point> points;
    // A line is 8 groups of 24 bytes and a line end, 194 bytes, also for the channels that are not
    // marked.
    for (int i = 0; i < 40000; ++i)
        points.push_back({i * 0.5, i * 1.25});
    Fill(2, points, true);
    files_.SetGraphFileName(graphName);

    try {
        files_.WriteAllChannels();
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.Text(), IoErrorText(graphName + ".all", testing_support::DiskFullText()));
    }
    EXPECT_EQ(ReadAll(graphName + ".all"), QByteArray("former"));
    // Hidden files are listed too, so an unfinished temporary file left beside the former one
    // would be seen.
    EXPECT_EQ(QDir(fs.Folder()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("run.all")});
}

}  // namespace
}  // namespace rm9::files
