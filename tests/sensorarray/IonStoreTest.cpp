/*
 * Exercises IonStore without a window, from the ways a potential gets in to the ways it gets out.
 * Values enter through StoreMeasurement while a step is capturing, through CommitCell as typed
 * text, or from a file through LoadIonState; they leave as cell texts or as the 144 bytes of the
 * state file. Several tests take StateBytes before and after a call to prove that a refused input
 * changed no potential. Those bytes hold the four potential rows alone, so the concentrations and
 * slopes are compared separately. The file tests also cover failed saves and paths that are not
 * ordinary files.
 */
#include "common/Errors.h"
#include "common/SaveFile.h"
#include "sensorarray/IonStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/TestFiles.h"

namespace rm9::sensorarray {
namespace {

using testing_support::ReadAll;

Real48 R(long double value)
{
    return Real48::FromValue(value);
}

IonRow Filled(long double value)
{
    IonRow row;
    row.fill(R(value));
    return row;
}

// Gives all 24 potentials the same known value, so a test can tell an untouched element from one
// that was zeroed or overwritten.
void FillPotentials(IonStore& store, long double value)
{
    for (Step s : {Step::Ek1, Step::Ek2, Step::Ex1, Step::Ex2})
        store.Potentials(s) = Filled(value);
}

// --- feed -------------------------------------------------------------------

TEST(StoreMeasurement, CaptureKeepsTheLastValueOfEachChannelAndNotifiesEachStore)
{
    // The three values go to one channel of one step; the neighbouring channel and the next step
    // are checked as well, so a store to the wrong place shows.
    IonStore store;
    QSignalSpy stored(&store, &IonStore::MeasurementStored);
    store.SetCapturing(Step::Ek1, true);
    store.StoreMeasurement(1, 10.0);
    store.StoreMeasurement(1, 20.5);
    store.StoreMeasurement(1, -30.25);
    EXPECT_EQ(store.Potentials(Step::Ek1)[1].Value(), -30.25L);
    EXPECT_EQ(stored.count(), 3);
    EXPECT_TRUE(store.Potentials(Step::Ek1)[0].IsZero());
    EXPECT_EQ(store.Potentials(Step::Ek2), IonRow{});
}

TEST(StoreMeasurement, WithoutCaptureOrBeyondTheSixIonsNothingChanges)
{
    IonStore store;
    FillPotentials(store, 7.0L);
    const QByteArray before = store.StateBytes();
    QSignalSpy stored(&store, &IonStore::MeasurementStored);
    // The channel is valid here and only the capture is off, while the loop below has the capture
    // on and channels past the last ion, 5. Each of the two conditions is thus tried by itself.
    store.StoreMeasurement(0, 99.0);  // no capture on
    store.SetCapturing(Step::Ex2, true);
    for (quint8 channel : {quint8(6), quint8(7), quint8(255)})
        store.StoreMeasurement(channel, 99.0);
    EXPECT_EQ(store.StateBytes(), before);
    EXPECT_EQ(stored.count(), 0);
}

// 1e39 is an ordinary double but lies above the Real48 limit of 2^127, about 1.7e38. The
// conversion must throw before the element is written and before the signal is sent, or listeners
// would hear of a value that was not stored.
TEST(StoreMeasurement, OverflowLeavesTheElementAndSendsNoNotice)
{
    IonStore store;
    store.Potentials(Step::Ex1)[2] = R(5.0L);
    store.SetCapturing(Step::Ex1, true);
    QSignalSpy stored(&store, &IonStore::MeasurementStored);
    EXPECT_THROW(store.StoreMeasurement(2, 1e39), FloatingPointOverflow);
    EXPECT_EQ(store.Potentials(Step::Ex1)[2].Value(), 5.0L);
    EXPECT_EQ(stored.count(), 0);
}

// --- cell commit --------------------------------------------------------------

struct CommitCase {
    const char* name;
    int column;
    int row;
    // UTF-8 text as the user would type it, always with a point as the decimal mark, whatever the
    // system's separator.
    const char* text;
    bool stored;
    long double value;  // element `column` of row `row`, when stored
};

void PrintTo(const CommitCase& c, std::ostream* os)
{
    *os << c.name;
}


class CommitCell : public testing::TestWithParam<CommitCase> {};

// Rows follow the grid: 0 is the header, 1 to 4 the potentials, 5 the concentrations and 6 the
// slopes. CommitCell takes the column first and returns whether it stored the text.
TEST_P(CommitCell, StoresOnlyNumbersTypedIntoThePotentialRows)
{
    const CommitCase& c = GetParam();
    IonStore store;
    FillPotentials(store, 7.0L);
    store.SetResults({.concentrations = Filled(2.0L), .slopes = Filled(3.0L)});
    const QByteArray before = store.StateBytes();
    EXPECT_EQ(store.CommitCell(c.column, c.row, QString::fromUtf8(c.text)), c.stored);
    // Grid row 1 is the first step, hence the minus one: row 4 is Ex2.
    if (c.stored)
        EXPECT_EQ(store.Potentials(static_cast<Step>(c.row - 1))[c.column].Value(), c.value);
    else
        EXPECT_EQ(store.StateBytes(), before);
    // Checked in the stored cases too: committing a potential does not recompute or clear the
    // results, which stay until the next calculation.
    EXPECT_EQ(store.Results().concentrations, Filled(2.0L));
    EXPECT_EQ(store.Results().slopes, Filled(3.0L));
}

// Leading spaces are accepted but a leading tab is not, and nothing may follow the number. Values
// too small for the format count as numbers and store 0: 1e-400 is below the double range, and
// -1e-39 is below the smallest Real48 magnitude, 2^-128 or about 2.9e-39.
INSTANTIATE_TEST_SUITE_P(Table, CommitCell, testing::Values(
    CommitCase{"PointDecimal", 3, 2, "-12.5", true, -12.5L},
    CommitCase{"LeadingSpacesAndExponent", 0, 1, "  1.5e2", true, 150.0L},
    CommitCase{"LastPotentialRow", 5, 4, "+0.25", true, 0.25L},
    CommitCase{"CommaIsNoDecimalMark", 3, 2, "-12,5", false, 0},
    CommitCase{"TrailingCharacters", 3, 2, "12 mV", false, 0},
    CommitCase{"Empty", 3, 2, "", false, 0},
    CommitCase{"TabIsNoBlank", 3, 2, "\t1", false, 0},
    CommitCase{"BelowTheDoubleRangeReadsAsZero", 3, 2, "1e-400", true, 0.0L},
    CommitCase{"BelowTheReal48RangeStoresZero", 3, 2, "-1e-39", true, 0.0L},
    CommitCase{"ConcentrationRowIsNeverWritten", 1, 5, "3", false, 0},
    CommitCase{"SlopeRowIsNeverWritten", 1, 6, "3", false, 0},
    CommitCase{"HeaderRow", 1, 0, "3", false, 0},
    CommitCase{"ColumnOutsideTheGrid", 6, 1, "3", false, 0}),
    [](const testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

// Magnitudes that reach 2^127, within the double range or beyond it: the
// overflow error, and the element keeps its value.
class CommitCellOverflow : public testing::TestWithParam<const char*> {};

// Row 4 is Ex2, so the call aims at the very element set above. An overflow is an exception and
// not a false return, which keeps it apart from text that is no number.
TEST_P(CommitCellOverflow, LeavesTheStoredValue)
{
    IonStore store;
    store.Potentials(Step::Ex2)[4] = R(-8.5L);
    EXPECT_THROW(store.CommitCell(4, 4, QString::fromUtf8(GetParam())), FloatingPointOverflow);
    EXPECT_EQ(store.Potentials(Step::Ex2)[4].Value(), -8.5L);
}

// The second value is -2^127, the first magnitude that no longer fits. The last three are beyond
// the double range as well and must raise the same error instead of being refused as text.
INSTANTIATE_TEST_SUITE_P(Table, CommitCellOverflow,
                         testing::Values("1e39", "-1.7014118346046923e38", "1e400", "-1e400", "1e99999"));

// --- cell texts -------------------------------------------------------------------

struct TextCase {
    int row;             // 1..4 a potential row, 5 the concentrations, 6 the slopes
    long double stored;
    const char* dot;
    const char* comma;
};

// Puts a value straight into the store, past the parsing and range rules of CommitCell. Results
// can only be set as a whole, so they are copied, changed in one element and put back; the other
// results keep their values.
void SetCell(IonStore& store, int column, int row, Real48 value)
{
    if (row <= 4) {
        store.Potentials(static_cast<Step>(row - 1))[column] = value;
        return;
    }
    IonResults results = store.Results();
    (row == 5 ? results.concentrations : results.slopes)[column] = value;
    store.SetResults(results);
}

class CellTexts : public testing::TestWithParam<TextCase> {};

// The same stored value is formatted twice, so the separator is shown to be a matter of the call
// and not of the store.
TEST_P(CellTexts, FollowTheRowFormatInEitherSeparator)
{
    const TextCase& c = GetParam();
    IonStore store;
    const int column = 2;
    SetCell(store, column, c.row, R(c.stored));
    EXPECT_EQ(store.CellText(column, c.row, QLatin1Char('.')), QString::fromUtf8(c.dot));
    EXPECT_EQ(store.CellText(column, c.row, QLatin1Char(',')), QString::fromUtf8(c.comma));
}

// Rounding to 4 significant digits comes before the single decimal: 1234.56 becomes 1235 and then
// 1235.0, not 1234.6. With five digits before the point, 12345.6 no longer fits and turns to the
// exponent form 1.235E4.
INSTANTIATE_TEST_SUITE_P(Table, CellTexts, testing::Values(
    // fixed, 4 significant digits, 1 decimal
    TextCase{1, 12.34L, "12.3", "12,3"},
    TextCase{2, 0.04L, "0.0", "0,0"},
    TextCase{3, 1234.56L, "1235.0", "1235,0"},
    TextCase{4, 12345.6L, "1.235E4", "1,235E4"},
    TextCase{2, -12.5L, "-12.5", "-12,5"},
    TextCase{1, 0.0L, "0.0", "0,0"},
    TextCase{6, -55.2847L, "-55.3", "-55,3"},
    // scientific (3, 2) of one thousandth of the concentration
    TextCase{5, 1.2395L, "1.24E-03", "1,24E-03"},
    TextCase{5, 0.0L, "0.00E+00", "0,00E+00"},
    // 5995 x 0.001 is 5.99499999999999999989... in extended precision
    TextCase{5, 5995.0L, "5.99E+00", "5,99E+00"},
    TextCase{5, 1235.0L, "1.23E+00", "1,23E+00"},
    TextCase{5, -4.4L, "-4.40E-03", "-4,40E-03"}));

TEST(CellTexts, HeaderRowNamesTheIons)
{
    IonStore store;
    QStringList headers;
    for (int column = 0; column < kIonCount; ++column)
        headers << store.CellText(column, 0, QLatin1Char('.'));
    EXPECT_EQ(headers, QStringList({" K", " NH4", " NO3", " Ca", " H2PO4", " pH"}));
}

// --- state file -------------------------------------------------------------------

TEST(IonState, SavesTheFourPotentialRowsAs144BytesAndLoadsThemBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ion_c.dsk"));
    IonStore store;
    store.Potentials(Step::Ek1)[0] = R(1.0L);
    store.Potentials(Step::Ek2)[1] = R(-1.0L);
    store.Potentials(Step::Ex1)[5] = R(100.0L);
    store.Potentials(Step::Ex2)[5] = R(-12.5L);
    store.SetResults({.concentrations = Filled(2.0L), .slopes = Filled(3.0L)});  // results are not kept
    ASSERT_EQ(store.SaveIonState(path), QString());

    // Six bytes an element and six elements a row put column c of step s at 36 x s + 6 x c, so
    // Ex1[5] starts at 72 + 30. The elements for 1 and -1 differ only in the top bit of the last
    // byte, the sign.
    QByteArray expected(kStateFileSize, '\0');
    expected.replace(0, 6, QByteArray("\x81\x00\x00\x00\x00\x00", 6));         // Ek1[0] = 1
    expected.replace(36 + 6, 6, QByteArray("\x81\x00\x00\x00\x00\x80", 6));    // Ek2[1] = -1
    expected.replace(72 + 30, 6, QByteArray("\x87\x00\x00\x00\x00\x48", 6));   // Ex1[5] = 100
    expected.replace(108 + 30, 6, QByteArray("\x84\x00\x00\x00\x00\xC8", 6));  // Ex2[5] = -12.5
    EXPECT_EQ(ReadAll(path), expected);

    // The second store starts with zero results, and these must still be zero after the load,
    // since the file carries none.
    IonStore next;
    next.LoadIonState(path);
    EXPECT_EQ(next.Potentials(Step::Ek1), store.Potentials(Step::Ek1));
    EXPECT_EQ(next.Potentials(Step::Ek2), store.Potentials(Step::Ek2));
    EXPECT_EQ(next.Potentials(Step::Ex1), store.Potentials(Step::Ex1));
    EXPECT_EQ(next.Potentials(Step::Ex2), store.Potentials(Step::Ex2));
    EXPECT_EQ(next.Results().concentrations, IonRow{});
    EXPECT_EQ(next.Results().slopes, IonRow{});
}

// The file's 100 bytes are two rows of 36, four elements of 6 and 4 bytes of a fifth, so the end
// falls inside an element.
TEST(IonState, ShortFileFillsAsFarAsItReachesAndLongFileStopsAt144)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ion_c.dsk"));
    QByteArray file;
    // The bytes all differ, so data read to a shifted position would not compare equal.
    for (int i = 0; i < 100; ++i)
        file.append(static_cast<char>(0x80 + i));
    ASSERT_TRUE(WriteWholeFile(path, file).isEmpty());

    IonStore store;
    FillPotentials(store, 7.0L);  // 83 00 00 00 00 60 in every element
    store.LoadIonState(path);
    // Ek1, Ek2, Ex1[0..3] and the first four bytes of Ex1[4] from the file;
    // the last two bytes of Ex1[4], Ex1[5] and Ex2 as they were.
    const QByteArray seven("\x83\x00\x00\x00\x00\x60", 6);
    // 100 bytes from the file, 2 left of the split element and 7 untouched elements of 6 make 144.
    EXPECT_EQ(store.StateBytes(), file + seven.mid(4) + seven.repeated(7));

    // Six bytes more than a state holds; the surplus is ignored without an error.
    ASSERT_TRUE(WriteWholeFile(path, QByteArray(150, '\x11')).isEmpty());
    store.LoadIonState(path);
    EXPECT_EQ(store.StateBytes(), QByteArray(kStateFileSize, '\x11'));
}

// LoadIonState returns nothing to check, so a missing file is judged by the potentials: zeros stay
// zeros, and values already present are not reset.
TEST(IonState, MissingFileChangesNothing)
{
    QTemporaryDir dir;
    IonStore fresh;
    fresh.LoadIonState(dir.filePath(QStringLiteral("ion_c.dsk")));
    EXPECT_EQ(fresh.StateBytes(), QByteArray(kStateFileSize, '\0'));

    IonStore used;
    FillPotentials(used, 7.0L);
    used.LoadIonState(dir.filePath(QStringLiteral("ion_c.dsk")));
    EXPECT_EQ(used.Potentials(Step::Ek1), Filled(7.0L));
    EXPECT_EQ(used.Potentials(Step::Ex2), Filled(7.0L));
}

TEST(IonState, FailedSaveGivesTheSystemsTextAndKeepsTheFormerFile)
{
    // A volume of its own lets the whole file system refuse the write, while the next test blocks
    // just the one file.
    testing_support::SmallDisk fs(64);
    if (!fs.Ready())
        GTEST_SKIP() << fs.WhyNot().toStdString();
    const QString path = fs.FilePath(QStringLiteral("ion_c.dsk"));
    IonStore store;
    FillPotentials(store, 7.0L);
    ASSERT_EQ(store.SaveIonState(path), QString());
    const QByteArray former = ReadAll(path);
    ASSERT_EQ(former.size(), kStateFileSize);
    if (!fs.MakeReadOnly())
        GTEST_SKIP() << "this system cannot make the small volume read-only";
    // Other values than the saved ones, so that even a partly written file would differ from the
    // former bytes.
    FillPotentials(store, -1.0L);
    const QString error = store.SaveIonState(path);
    // Only a part of the message is compared here, since the text may hold more than the system's
    // wording.
    EXPECT_TRUE(error.contains(testing_support::SmallDisk::ReadOnlyVolumeText())) << error.toStdString();
    EXPECT_EQ(ReadAll(path), former);
}

TEST(IonState, AReadOnlyStateFileGivesTheSystemsTextAndStaysAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ion_c.dsk"));
    IonStore store;
    FillPotentials(store, 7.0L);
    ASSERT_EQ(store.SaveIonState(path), QString());
    const QByteArray former = ReadAll(path);
    // This must succeed, or the save below would simply work and the test would prove nothing.
    ASSERT_TRUE(testing_support::MakeReadOnly(path));
    FillPotentials(store, -1.0L);
    EXPECT_EQ(store.SaveIonState(path), testing_support::ReadOnlyText());
    EXPECT_EQ(ReadAll(path), former);
    // Writing is allowed again before the temporary folder is removed at the end of the scope.
    testing_support::MakeReadOnly(path, false);
}

TEST(IonState, AFifoInPlaceOfTheFileIsPassedOverWithoutBlocking)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ion_c.dsk"));
    const testing_support::BlockedFile blocked(path);
    ASSERT_TRUE(blocked.Ready());
    IonStore store;
    FillPotentials(store, 7.0L);
    store.LoadIonState(path);  // an ordinary open would wait here for a writer
    EXPECT_EQ(store.Potentials(Step::Ek1), Filled(7.0L));
    EXPECT_EQ(store.Potentials(Step::Ex2), Filled(7.0L));
}

TEST(IonState, DevicesAndPipesInPlaceOfTheFileArePassedOverWithoutBlocking)
{
    QTemporaryDir dir;
    const testing_support::SpecialFiles special(dir.path(), QStringLiteral(".dsk"));
    // With an empty list the loop would check nothing and still pass.
    ASSERT_FALSE(special.Paths().isEmpty());
    for (const QString& path : special.Paths()) {
        // A new store for each path, so a change made by one cannot carry over to the next.
        IonStore store;
        FillPotentials(store, 7.0L);
        store.LoadIonState(path);
        EXPECT_EQ(store.Potentials(Step::Ek1), Filled(7.0L)) << path.toStdString();
        EXPECT_EQ(store.Potentials(Step::Ex2), Filled(7.0L)) << path.toStdString();
    }
}

}  // namespace
}  // namespace rm9::sensorarray
