/*
 * Checks the two text reports made from a MeasurementTable: report 1 as exact bytes, report 2 as a
 * list of lines. The tests build a table on fake prompts, put rows and channel names into it, and
 * compare what Report1Bytes or Report2Lines returns with text written out by hand. The
 * parameterised cases share one header and one fixed moment, so they give just the part after the
 * header. A row is opened with Start, filled, and closed with Stop before either report lists it.
 */
#include "common/Cp1251.h"
#include "table/MeasurementTable.h"
#include "table/TableReports.h"

#include <QStringEncoder>
#include <functional>
#include <gtest/gtest.h>

#include "support/FakePrompts.h"

namespace rm9::table {
namespace {

using testing_support::FakePrompts;

// Expected file bytes, encoded here independently of the program's encoder
// where Qt has the code page (through ICU); a Qt without ICU (the Windows
// build's) has none, and the program's own table, tested against ICU on
// Linux, is the reference there.
QByteArray Cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    if (!encoder.isValid())
        return ToCp1251(text);
    // encode() returns a lazy proxy, and storing it as a QByteArray is what runs the conversion.
    // With auto here, hasError() would be asked before anything had been encoded.
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError());
    return bytes;
}

// Bytes shown as readable text when a comparison fails.
std::string Shown(const QByteArray& bytes)
{
    // Each CR LF becomes a visible \r\n followed by a real line break, so a line ended in some
    // other way stands out in the failure message.
    QString text = FromCp1251(bytes);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n\n")).toStdString();
}

// Hour, minute and second are single digits, so the expected 09:05:07 also covers zero padding.
const QDateTime Now(QDate(2000, 2, 23), QTime(9, 5, 7));
// The C locale's short date and long time.
const QString Header = QStringLiteral(" Отчет об измерениях на приборе Ривомер-9 23 Feb 2000   09:05:07\r\n");

// A closed row: the time and the readings of channels 1..8 ("" for none).
void AddRow(MeasurementTable& t, const QString& time, const QStringList& readings)
{
    // FilledRows counts closed rows only, so the row just opened is FilledRows() + 1: with two
    // rows closed, the cells go to row 3. Stop then makes it count.
    t.Start();
    const int row = t.FilledRows() + 1;
    t.SetCell(1, row, time);
    // Column 1 holds the time, so channel k is in column k + 1. An empty list writes no reading at
    // all.
    for (int k = 1; k <= readings.size(); ++k)
        t.SetCell(k + 1, row, readings[k - 1]);
    t.Stop();
}

// Row 0 holds the channel names, which belong to the whole table, so no row has to be open here.
void SetNames(MeasurementTable& t, const QStringList& names)
{
    for (int k = 1; k <= names.size(); ++k)
        t.SetCell(k + 1, 0, names[k - 1]);
}

TEST(Report1, HeaderIsWindows1251WithCrLf)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    // Spelled as hex, the expected bytes depend on no encoder. A \x escape takes in every hex
    // digit after it, so each one here is followed by a backslash, a space or a hyphen; keep to
    // that when editing.
    EXPECT_EQ(Report1Bytes(table, Now, QLocale::c()),
              QByteArray(" \xCE\xF2\xF7\xE5\xF2 \xEE\xE1 \xE8\xE7\xEC\xE5\xF0\xE5\xED\xE8\xFF\xF5 \xED\xE0 "
                         "\xEF\xF0\xE8\xE1\xEE\xF0\xE5 \xD0\xE8\xE2\xEE\xEC\xE5\xF0-9 23 Feb 2000   09:05:07\r\n"));
}

TEST(Report1, HeaderFollowsTheLocale)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    const QByteArray bytes = Report1Bytes(table, QDateTime(QDate(2024, 1, 2), QTime(15, 4, 5)), QLocale(QLocale::Russian, QLocale::Russia));
    // The C locale would write this date as 2 Jan 2024, so the dotted form shows that the passed
    // locale is used.
    EXPECT_TRUE(bytes.endsWith(" 02.01.2024   15:04:05\r\n")) << bytes.toStdString();
}

struct Report1Case {
    // Becomes the last part of the test's name, so it must be unique and made of ASCII letters,
    // digits or underscores.
    const char* name;
    std::function<void(MeasurementTable&)> fill;
    QString expected;  // after the header line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Report1Case. Without it the parameter would be printed as raw bytes.
void PrintTo(const Report1Case& c, std::ostream* os)
{
    *os << c.name;
}

class Report1Bytes_ : public testing::TestWithParam<Report1Case> {};

// Compares with == inside EXPECT_TRUE, so that a failure prints both sides through Shown rather
// than as escaped bytes.
TEST_P(Report1Bytes_, AreExact)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    GetParam().fill(table);
    const QByteArray actual = Report1Bytes(table, Now, QLocale::c());
    const QByteArray expected = Cp1251(Header + GetParam().expected);
    EXPECT_TRUE(actual == expected) << "actual:\n" << Shown(actual) << "expected:\n" << Shown(expected);
}

// What follows the channel number when name and reading are both empty: the name right-aligned in
// 10, two spaces, the reading right-aligned in 10, so 10 + 2 + 10 = 22.
const QString Empty22 = QString(22, QLatin1Char(' '));

// A closed row gives a blank line, a line with its number and time, and eight channel lines, used
// or not.
INSTANTIATE_TEST_SUITE_P(Tables, Report1Bytes_, testing::Values(
    Report1Case{"NoRowsHeaderAlone", [](MeasurementTable&) {}, QString()},
    Report1Case{"OpenRowIsNotReported",
        [](MeasurementTable& t) { t.Start(); t.SetCell(1, 1, QStringLiteral("10:00:00")); },
        QString()},
    Report1Case{"EmptyChannelsAndAlignedCells",
        [](MeasurementTable& t) {
            SetNames(t, {QStringLiteral("pH"), QString(), QStringLiteral("Кали")});
            // The reading has 9 characters, so it gets one space of padding after the two that
            // separate it from the name; its own leading space makes four before the 7.
            AddRow(t, QStringLiteral("10:00:00"), {QStringLiteral(" 7.000 pX"), QString(), QString()});
        },
        QStringLiteral("\r\n"
                       "Номер измерерния N1   Время измерения 10:00:00\r\n"
                       "Канал N1        pH    7.000 pX\r\n")
            + QStringLiteral("Канал N2") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N3      Кали            \r\n")
            + QStringLiteral("Канал N4") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N5") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N6") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N7") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N8") + Empty22 + QStringLiteral("\r\n")},
    Report1Case{"LongCellsAreWrittenWholeWithoutPadding",
        [](MeasurementTable& t) {
            // Names of 10, 9 and 12 characters around the width of 10: no padding, one space, and
            // an overflow that shifts the rest of the line.
            SetNames(t, {QStringLiteral("ABCDEFGHIJ"), QStringLiteral("ABCDEFGHI"), QStringLiteral("ABCDEFGHIJKL"),
                         QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                         QStringLiteral("e")});
            // Readings of 11, 10 and 17 characters: none is padded, so just the two separating
            // spaces come before each.
            AddRow(t, QStringLiteral("23:59:59"),
                   {QStringLiteral(" 123.000 mV"), QStringLiteral(" 12.000 mV"), QStringLiteral(" 1234567.000 mg/l"),
                    QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                    QStringLiteral("5")});
        },
        QStringLiteral("\r\n"
                       "Номер измерерния N1   Время измерения 23:59:59\r\n"
                       "Канал N1ABCDEFGHIJ   123.000 mV\r\n"
                       "Канал N2 ABCDEFGHI   12.000 mV\r\n"
                       "Канал N3ABCDEFGHIJKL   1234567.000 mg/l\r\n"
                       "Канал N4         a           1\r\n"
                       "Канал N5         b           2\r\n"
                       "Канал N6         c           3\r\n"
                       "Канал N7         d           4\r\n"
                       "Канал N8         e           5\r\n")},
    Report1Case{"RowsInOrderAndARowEmptiedByAClearing",
        [](MeasurementTable& t) {
            AddRow(t, QStringLiteral("08:00:00"), {});
            t.Start();
            // Clearing with row 2 open drops the closed row, the names and the row number, but the
            // capture goes on in row 1. The cells are therefore written to row 1, and its line
            // prints N with no number.
            t.Clear();
            t.SetCell(1, 1, QStringLiteral("08:00:09"));
            t.SetCell(9, 0, QStringLiteral("NO3"));
            t.SetCell(9, 1, QStringLiteral(" 2.500 pX"));
            t.Stop();
            // Start numbers this row 2 as usual. The name NO3 shows up again, because it was set
            // for the table and not for one row.
            AddRow(t, QStringLiteral("08:00:10"), {});
        },
        QStringLiteral("\r\n"
                       "Номер измерерния N   Время измерения 08:00:09\r\n")
            + QStringLiteral("Канал N1") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N2") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N3") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N4") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N5") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N6") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N7") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N8       NO3    2.500 pX\r\n")
            + QStringLiteral("\r\n"
                             "Номер измерерния N2   Время измерения 08:00:10\r\n")
            + QStringLiteral("Канал N1") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N2") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N3") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N4") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N5") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N6") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N7") + Empty22 + QStringLiteral("\r\n")
            + QStringLiteral("Канал N8       NO3            \r\n")}),
    [](const testing::TestParamInfo<Report1Case>& info) { return std::string(info.param.name); });

TEST(Report2, EmptyRowsAre123CharactersBelowRow10And124From10)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    for (int i = 0; i < 10; ++i)
        AddRow(table, QStringLiteral("10:00:00"), {});
    const QStringList lines = Report2Lines(table);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("N1") + QString(121, QLatin1Char(' ')));
    EXPECT_EQ(lines[8], QStringLiteral("N9") + QString(121, QLatin1Char(' ')));
    EXPECT_EQ(lines[9], QStringLiteral("N10") + QString(121, QLatin1Char(' ')));
}

TEST(Report2, CellsAreRightAlignedIn14AndNeverCut)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    // The first reading fills its 14 characters exactly; the second has 17 and pushes the later
    // cells three places to the right.
    AddRow(table, QStringLiteral("10:00:00"),
           {QStringLiteral(" 123456.789 pX"), QStringLiteral(" 1234567.000 mg/l"), QStringLiteral(" 1.000 mV"),
            QString(), QStringLiteral("x"), QString(), QString(), QStringLiteral(" -0.500 pX")});
    EXPECT_EQ(Report2Lines(table),
              QStringList{QStringLiteral("N1 ")
                          + QStringLiteral("  123456.789 pX")
                          + QStringLiteral("  1234567.000 mg/l")
                          + QStringLiteral("       1.000 mV")
                          + QStringLiteral("               ")
                          + QStringLiteral("              x")
                          + QStringLiteral("               ")
                          + QStringLiteral("               ")
                          + QStringLiteral("      -0.500 pX")});
}

TEST(Report2, ListsClosedRowsByIndexOnly)
{
    FakePrompts prompts;
    MeasurementTable table(prompts);
    AddRow(table, QStringLiteral("10:00:00"), {QStringLiteral("a")});
    table.Start();
    table.Clear();  // row 1 keeps being captured, now without its number
    table.SetCell(2, 1, QStringLiteral("b"));
    table.Stop();
    table.Start();
    table.SetCell(2, 2, QStringLiteral("open"));
    const QStringList lines = Report2Lines(table);
    ASSERT_EQ(lines.size(), 1);
    // The number comes from the row's position, so N1 is printed although the clearing removed the
    // stored one. Report 1 prints the stored number instead.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("N1  ") + QString(13, QLatin1Char(' ')) + QLatin1Char('b')))
        << lines[0].toStdString();
}

}  // namespace
}  // namespace rm9::table
