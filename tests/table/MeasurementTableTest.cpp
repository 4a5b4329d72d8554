/*
 * Drives a MeasurementTable through its public calls and checks its cells, row capture, button
 * states and signals, with FakePrompts recording the boxes that it would show. Each test gets a
 * fresh table from the TableTest fixture; two parameterized suites run lists of cases over it, one
 * for button sequences and one for the signals that a TableGridModel raises. The table is
 * addressed by column and then row, with headers in row 0 and column 0. The model is addressed by
 * row and then column and counts without the headers, so table cell (5, 3) is model index (2, 4).
 * Spies are attached just before the step under test, since they count only what follows.
 */
#include "table/MeasurementTable.h"
#include "table/TableGridModel.h"
#include "common/LazyText.h"
#include "common/LocaleText.h"

#include <QSignalSpy>
#include <QTime>
#include <gtest/gtest.h>

#include "support/FakePrompts.h"

namespace rm9::table {
namespace {

using testing_support::FakePrompts;

// Includes the "Error: " that FakePrompts puts in front, so a comparison checks the kind of box as
// well as its text.
const QString FullTableMessage = QStringLiteral("Error: Таблица заполнена. Сохраните отчет и очистите таблицу");

// Everything the table shows, for "nothing changed" comparisons.
struct Snapshot {
    QStringList cells;
    int filledRows;
    bool rowCapture, start, stop, report1, report2;
    // The defaulted comparison takes in every member, so a member added here is compared too,
    // provided that Take fills it.
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const MeasurementTable& t)
{
    // The values follow the order in which Snapshot declares its members; five of them are bools,
    // so a swapped pair would still compile. `cells` starts empty and is filled below, headers
    // included.
    Snapshot s{{}, t.FilledRows(), t.RowCapture(), t.StartEnabled(), t.StopEnabled(), t.Report1Enabled(),
               t.Report2Enabled()};
    for (int r = 0; r < MeasurementTable::RowCount; ++r)
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c)
            s.cells << t.Cell(c, r);
    return s;
}

class TableTest : public testing::Test {
protected:
    // Runs "start", "stop" and "clear" in the order given.
    void Run(const QString& actions)
    {
        // Empty parts are skipped, so an empty string runs nothing and leaves the table as
        // created. An unknown word fails the test and leaves this helper only; the calling test
        // goes on.
        for (const QString& a : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (a == QLatin1String("start"))
                table.Start();
            else if (a == QLatin1String("stop"))
                table.Stop();
            else if (a == QLatin1String("clear"))
                table.Clear();
            else
                FAIL() << a.toStdString();
        }
    }

    // Must be declared before `table`, which is constructed with it: members are built in this
    // order and destroyed in reverse.
    FakePrompts prompts;
    MeasurementTable table{prompts};
};

TEST_F(TableTest, CreationWritesTheHeadersAndNothingElse)
{
    // Goes through the whole grid, so that a stray text in any cell fails the test, not only a
    // wrong header.
    for (int r = 0; r < MeasurementTable::RowCount; ++r) {
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            const QString expected = r == 0 && c == 0 ? QStringLiteral("Номер")
                : r == 0 && c == 1                    ? QStringLiteral("Время")
                                                      : QString();
            EXPECT_EQ(table.Cell(c, r), expected) << c << "," << r;
        }
    }
}

// One button sequence and the state expected after it. There is no field for the second report
// button, because the test expects it to be enabled after each sequence.
struct StateCase {
    const char* actions;
    int filledRows;
    bool rowCapture, start, stop, report1;
};

class TableStates : public TableTest, public testing::WithParamInterface<StateCase> {};

TEST_P(TableStates, FollowTheButtons)
{
    const StateCase& c = GetParam();
    Run(QString::fromLatin1(c.actions));
    // A row counts as filled when it is stopped, not when it is started: after "start stop start"
    // the count is 1 although a second row is open.
    EXPECT_EQ(table.FilledRows(), c.filledRows);
    EXPECT_EQ(table.RowCapture(), c.rowCapture);
    EXPECT_EQ(table.StartEnabled(), c.start);
    EXPECT_EQ(table.StopEnabled(), c.stop);
    EXPECT_EQ(table.Report1Enabled(), c.report1);
    EXPECT_TRUE(table.Report2Enabled());
    // None of the sequences comes near a full table, so a box here would be an error.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// A stop counts a row only while one is open: "start stop stop" ends with 1. In "start stop start
// clear stop" the count goes to 1, the second row is opened, the clearing sets the count to 0 but
// leaves the capture on, and the last stop makes it 1 again.
INSTANTIATE_TEST_SUITE_P(Sequences, TableStates, testing::Values(
    StateCase{"", 0, false, true, false, false},
    StateCase{"start", 0, true, false, true, false},
    StateCase{"start stop", 1, false, true, false, true},
    StateCase{"stop", 0, false, true, false, false},
    StateCase{"start stop stop", 1, false, true, false, true},
    StateCase{"start stop start", 1, true, false, true, false},
    StateCase{"start stop start stop", 2, false, true, false, true},
    // A clearing keeps the capture and the buttons; "Отчет 1" stays enabled.
    StateCase{"start clear", 0, true, false, true, false},
    StateCase{"start stop start stop clear", 0, false, true, false, true},
    StateCase{"start stop start clear stop", 1, false, true, false, true}));

TEST_F(TableTest, StartAndStopWithoutMeasurementLeaveOnlyTheRowNumbers)
{
    // Ends with the third row still open. Its number is expected all the same, which shows that
    // Start writes the number and Stop is not needed for it.
    Run(QStringLiteral("start stop start stop start"));
    EXPECT_EQ(table.Cell(0, 1), QStringLiteral("1"));
    EXPECT_EQ(table.Cell(0, 2), QStringLiteral("2"));
    EXPECT_EQ(table.Cell(0, 3), QStringLiteral("3"));
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c < MeasurementTable::ColumnCount; ++c)
            EXPECT_TRUE(table.Cell(c, r).isEmpty()) << c << "," << r;
}

TEST_F(TableTest, FullTableIsReportedAndNothingChanges)
{
    // Round i fills table row i + 1, because row 0 holds the headers.
    for (int i = 0; i < MeasurementTable::MaxFilledRows; ++i) {
        table.Start();
        table.SetCell(2, i + 1, QStringLiteral(" %1.000 pX").arg(i));
        table.Stop();
    }
    // The number is written out so that a change of MaxFilledRows is noticed here: 50 rows less
    // the header row make 49.
    ASSERT_EQ(table.FilledRows(), 49);
    EXPECT_EQ(table.Cell(0, 49), QStringLiteral("49"));
    EXPECT_TRUE(prompts.boxes.isEmpty());

    // The snapshot and the spies come after the filling, so they cover the refused Start alone.
    const Snapshot before = Take(table);
    QSignalSpy cellSpy(&table, &MeasurementTable::CellChanged);
    QSignalSpy stateSpy(&table, &MeasurementTable::StateChanged);
    table.Start();
    // Compares the whole list, so exactly one box must have been shown.
    EXPECT_EQ(prompts.boxes, QStringList{FullTableMessage});
    EXPECT_TRUE(Take(table) == before);
    EXPECT_TRUE(cellSpy.isEmpty());
    EXPECT_TRUE(stateSpy.isEmpty());

    // After a clearing the table takes rows again.
    table.Clear();
    table.Start();
    EXPECT_TRUE(table.RowCapture());
    // Still the one box of the refusal: the Start after the clearing showed none.
    EXPECT_EQ(prompts.boxes.size(), 1);
}

TEST_F(TableTest, ClearingDuringAnOpenRowEmptiesEverythingAndKeepsCapturing)
{
    // Leaves row 1 finished and row 2 open; the cells set next belong to the open row and to the
    // header of column 3.
    Run(QStringLiteral("start stop start"));
    table.SetCell(1, 2, QStringLiteral("10:00:00"));
    table.SetCell(3, 0, QStringLiteral("pNa"));
    table.SetCell(3, 2, QStringLiteral(" 1.000 pX"));

    table.Clear();
    // Row 0 and column 0 are included: a clearing removes the header texts and row numbers too,
    // and they are not written anew.
    for (int r = 0; r < MeasurementTable::RowCount; ++r)
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c)
            EXPECT_TRUE(table.Cell(c, r).isEmpty()) << c << "," << r;
    EXPECT_TRUE(table.RowCapture());
    EXPECT_EQ(table.FilledRows(), 0);

    // The dispatch now writes into row 1, which has no number.
    table.SetCell(1, table.FilledRows() + 1, QStringLiteral("10:00:01"));
    // Stop raises the count from 0 to 1 but writes no number. The number came with Start, before
    // the clearing, so the cell in column 0 stays empty.
    table.Stop();
    EXPECT_EQ(table.FilledRows(), 1);
    EXPECT_EQ(table.Cell(0, 1), QString());
    EXPECT_EQ(table.Cell(1, 1), QStringLiteral("10:00:01"));
}

TEST_F(TableTest, OnlyRealChangesAreSignalled)
{
    // Six writes, two signals. The second "a" changes nothing, and the last three lie outside the
    // grid, whose columns run from 0 to 9 and rows from 0 to 49; they are ignored without a
    // signal.
    QSignalSpy spy(&table, &MeasurementTable::CellChanged);
    table.SetCell(4, 7, QStringLiteral("a"));
    table.SetCell(4, 7, QStringLiteral("a"));
    table.SetCell(4, 7, QStringLiteral("b"));
    table.SetCell(10, 1, QStringLiteral("x"));
    table.SetCell(1, 50, QStringLiteral("x"));
    table.SetCell(-1, 0, QStringLiteral("x"));
    ASSERT_EQ(spy.size(), 2);
    // The signal carries the column first and then the row, as SetCell takes them.
    EXPECT_EQ(spy.at(1), (QList<QVariant>{4, 7}));
    EXPECT_EQ(table.Cell(4, 7), QStringLiteral("b"));
    EXPECT_EQ(table.Cell(10, 1), QString());
}

// The captured row's cells as the dispatch writes them, once per measurement:
// kept and formatted when read, told once until they are read again.
TEST_F(TableTest, LazyCellsAreMadeWhenReadAndToldOnceUntilRead)
{
    QSignalSpy spy(&table, &MeasurementTable::CellChanged);
    // A fixed decimal separator, so that the expected texts don't depend on the locale of the
    // machine.
    const QChar dot(u'.');
    table.SetCellLazy(3, 2, LazyText::Reading(1.0, 1, dot));
    table.SetCellLazy(3, 2, LazyText::Reading(2.5, 1, dot));
    table.SetCellLazy(3, 2, LazyText::Reading(3.25, 1, dot));
    // Three writes to a cell that nobody read in between give one signal. The read below returns
    // the last value, 3.25, and makes the next write signal again.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(table.Cell(3, 2), ReadingText(3.25, 1, dot));
    table.SetCellLazy(3, 2, LazyText::Reading(4.0, 1, dot));
    EXPECT_EQ(spy.size(), 2);  // read since: told again
    // The same column of the next row: the earlier cell keeps its last text.
    table.SetCellLazy(3, 3, LazyText::Reading(5.0, 1, dot));
    // This is the first read of 4.0, and it comes after a lazy write to the next row. It would
    // fail if a column kept one pending value for all its rows.
    EXPECT_EQ(table.Cell(3, 2), ReadingText(4.0, 1, dot));
    EXPECT_EQ(table.Cell(3, 3), ReadingText(5.0, 1, dot));
    // A plain text over a lazy one compares with the made text.
    table.SetCellLazy(1, 3, LazyText::LongTime(QTime(10, 0, 1)));
    // Counted after the lazy write, which may raise a signal of its own, so that the comparison
    // covers the plain SetCell alone.
    const qsizetype told = spy.size();
    table.SetCell(1, 3, LongTimeText(QTime(10, 0, 1)));
    EXPECT_EQ(spy.size(), told);
    // Left unread on purpose: the clearing must also drop a value whose text was not made yet, or
    // the old time would appear at the next read.
    table.SetCellLazy(1, 3, LazyText::LongTime(QTime(10, 0, 2)));
    table.Clear();
    EXPECT_EQ(table.Cell(1, 3), QString());
    EXPECT_EQ(table.Cell(3, 3), QString());
    table.SetCellLazy(10, 3, LazyText::Reading(1.0, 1, dot));  // outside the grid
    EXPECT_EQ(table.Cell(10, 3), QString());
}

// Which signal of the grid model one cell change must raise, so that a view
// repaints that cell alone.
struct ModelCase {
    // The cell to change, in table coordinates. For "data", `first` and `second` are the model row
    // and column; for the two header kinds `first` is the section and `second` is not looked at;
    // for "corner" neither is.
    int column, row;
    const char* signal;  // "data", "hheader", "vheader", "corner"
    int first;           // model row/column/section
    int second;
};

class GridModelSignals : public TableTest, public testing::WithParamInterface<ModelCase> {};

TEST_P(GridModelSignals, NameTheChangedCellOnly)
{
    const ModelCase& c = GetParam();
    // Built before the change, because it has to pass the table's signal on to its own listeners.
    TableGridModel model(table);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy corner(&model, &TableGridModel::CornerChanged);
    table.SetCell(c.column, c.row, QStringLiteral("t"));

    const QString kind = QString::fromLatin1(c.signal);
    // All three spies are checked in each case, so a right signal accompanied by a needless one
    // fails as well.
    EXPECT_EQ(data.size(), kind == QLatin1String("data") ? 1 : 0);
    EXPECT_EQ(header.size(), kind.endsWith(QLatin1String("header")) ? 1 : 0);
    EXPECT_EQ(corner.size(), kind == QLatin1String("corner") ? 1 : 0);
    if (kind == QLatin1String("data")) {
        const auto from = data.at(0).at(0).value<QModelIndex>();
        const auto to = data.at(0).at(1).value<QModelIndex>();
        // The two arguments are the top left and bottom right index of the changed area; equal
        // ones mean a single cell.
        EXPECT_EQ(from, to);
        EXPECT_EQ(from.row(), c.first);
        EXPECT_EQ(from.column(), c.second);
        EXPECT_EQ(model.data(from).toString(), QStringLiteral("t"));
    } else if (kind.endsWith(QLatin1String("header"))) {
        const auto orientation = kind == QLatin1String("hheader") ? Qt::Horizontal : Qt::Vertical;
        EXPECT_EQ(header.at(0).at(0).value<Qt::Orientation>(), orientation);
        // Arguments 1 and 2 are the first and last section changed; both must be the same one.
        EXPECT_EQ(header.at(0).at(1).toInt(), c.first);
        EXPECT_EQ(header.at(0).at(2).toInt(), c.first);
        EXPECT_EQ(model.headerData(c.first, orientation).toString(), QStringLiteral("t"));
    } else {
        EXPECT_EQ(model.CornerText(), QStringLiteral("t"));
    }
}

// Model numbers are table numbers less one, for the header row and column: cell (9, 49), the last
// one, is model row 48 and column 8. Cell (5, 0) lies in the header row and is horizontal section
// 4; cell (0, 7) is vertical section 6.
INSTANTIATE_TEST_SUITE_P(Cells, GridModelSignals, testing::Values(
    ModelCase{1, 1, "data", 0, 0},
    ModelCase{9, 49, "data", 48, 8},
    ModelCase{5, 3, "data", 2, 4},
    ModelCase{5, 0, "hheader", 4, 0},
    ModelCase{0, 7, "vheader", 6, 0},
    ModelCase{0, 0, "corner", 0, 0}));

TEST_F(TableTest, GridModelShowsTheWholeGridAndAClearing)
{
    TableGridModel model(table);
    // The grid of 50 rows and 10 columns without its header row and header column.
    ASSERT_EQ(model.rowCount(), 49);
    ASSERT_EQ(model.columnCount(), 9);
    EXPECT_EQ(model.CornerText(), QStringLiteral("Номер"));
    // Section 0 is table column 1; column 0 serves as the vertical header, and its own heading is
    // the corner text.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);

    table.SetCell(9, 49, QStringLiteral("x"));
    EXPECT_EQ(model.data(model.index(48, 8)).toString(), QStringLiteral("x"));

    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy corner(&model, &TableGridModel::CornerChanged);
    table.Clear();
    // A clearing is told as one change from the first to the last index, not as 49 * 9 = 441
    // separate ones.
    ASSERT_EQ(data.size(), 1);
    EXPECT_EQ(data.at(0).at(0).value<QModelIndex>(), model.index(0, 0));
    EXPECT_EQ(data.at(0).at(1).value<QModelIndex>(), model.index(48, 8));
    EXPECT_EQ(corner.size(), 1);
    EXPECT_EQ(model.CornerText(), QString());
    // The header text is asked for again, because a clearing empties the table's row 0, which the
    // model shows as its horizontal header.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString());
}

}  // namespace
}  // namespace rm9::table
