// The spreadsheet export's core: number and time texts, the rows of the
// channels and the table, the CSV bytes, the XLSX read back, the sheet split,
// cancelling and write failures.

#include "export/ChannelRows.h"
#include "export/CsvExport.h"
#include "export/ExportText.h"
#include "export/TableRows.h"
#include "export/XlsxExport.h"
#include "common/Errors.h"
#include "common/Version.h"
#include "table/MeasurementTable.h"

#include "export/ExportFixture.h"
#include "export/ZipEntries.h"
#include "support/FileBytes.h"
#include "support/NullPrompts.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstring>
#include <random>

namespace rm9::dataexport {
namespace {

using testing::HasSubstr;
using testing_support::ExportFixture;
using testing_support::ReadAll;
using testing_support::ZipEntries;

// Comparing bit patterns is stricter than ==: it tells -0.0 from 0.0 and lets a NaN equal itself.
// memcpy reads the bits without breaking the aliasing rules.
quint64 Bits(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A number as XML writes it: "." only, whatever the locale.
double ReadXmlNumber(const QByteArray& text)
{
    double v = 0.0;
    // from_chars ignores the locale, unlike strtod, which matters while a test has set a decimal
    // comma. It stops at the first character it cannot use, so the check of r.ptr catches a comma
    // or other trailing text.
    const auto r = std::from_chars(text.constData(), text.constData() + text.size(), v);
    EXPECT_EQ(r.ptr, text.constData() + text.size()) << text.constData();
    return v;
}

// A number of a CSV: the locale's decimal separator.
double ReadNumber(QByteArray text)
{
    text.replace(',', '.');
    return ReadXmlNumber(text);
}

// Doubles of the kind the instrument sends: readings in mV, pH and
// concentrations over many decades, and arbitrary finite bit patterns.
std::vector<double> InstrumentValues(int n)
{
    // The fixed seed gives the same values on the next run, so a failing one can be looked at
    // again.
    std::mt19937_64 random(20270102);
    std::uniform_real_distribution<double> mv(-2000.0, 2000.0);
    std::uniform_real_distribution<double> decade(-9.0, 5.0);
    std::vector<double> values;
    for (int i = 0; i < n; ++i) {
        // The four kinds take turns. The third rounds to thousandths and then adds 0 to 6
        // billionths: i = 2 adds 2e-9, i = 14 adds nothing. That mixes values with short texts and
        // values that need many digits.
        switch (i % 4) {
        case 0: values.push_back(mv(random)); break;
        case 1: values.push_back(std::pow(10.0, decade(random))); break;
        case 2: values.push_back(std::round(mv(random) * 1000.0) / 1000.0 + 1e-9 * (i % 7)); break;
        default: {
            double v;
            // Random bits may form an infinity or a NaN, when all exponent bits are set; such a
            // draw is repeated, so the callers get finite values alone.
            do {
                const quint64 b = random();
                std::memcpy(&v, &b, sizeof v);
            } while (!std::isfinite(v));
            values.push_back(v);
        }
        }
    }
    return values;
}

TEST(ExportText, NumbersAreTheShortestExactTextWithTheSeparator)
{
    // 0.30000000000000004 is the double next above 0.3 and needs all 17 digits, while 0.1 needs
    // one. The exponent has at least two digits, as in "1e-07", and NaN and the infinities have
    // fixed texts that the separator does not touch.
    struct Case {
        double value;
        char separator;
        const char* text;
    } cases[] = {{0.1, '.', "0.1"},     {0.1, ',', "0,1"},        {-123.456, ',', "-123,456"},
                 {1e-7, '.', "1e-07"},  {2.0, ',', "2"},          {0.30000000000000004, '.', "0.30000000000000004"},
                 {1e300, '.', "1e+300"}, {std::nan(""), ',', "NaN"}, {-INFINITY, '.', "-Inf"}, {INFINITY, '.', "+Inf"}};
    for (const Case& c : cases)
        EXPECT_EQ(NumberText(c.value, QLatin1Char(c.separator)), QByteArray(c.text)) << c.text;
}

TEST(ExportText, EveryInstrumentValueReadsBackBitForBit)
{
    for (double v : InstrumentValues(200000)) {
        // Both separators are tried, because ReadNumber() turns a comma back into a point before
        // it parses. ASSERT ends the test at the first bad value instead of reporting thousands.
        for (char separator : {'.', ','})
            ASSERT_EQ(Bits(ReadNumber(NumberText(v, QLatin1Char(separator)))), Bits(v)) << v;
    }
}

TEST(ExportText, ClockTimesInIsoFormAndAsSpreadsheetDays)
{
    const QDateTime moscow(QDate(2027, 1, 2), QTime(10, 31, 41, 288), Qt::OffsetFromUTC, 3 * 3600);
    EXPECT_EQ(IsoTimeText(moscow.toMSecsSinceEpoch(), 3 * 3600), QByteArray("2027-01-02T10:31:41.288+03:00"));
    // The same instant seen from another offset: 10:31:41 at +03:00 is 07:31:41 UTC, less 5:30
    // gives 02:01:41. The minutes of a negative offset are printed without a sign of their own.
    EXPECT_EQ(IsoTimeText(moscow.toMSecsSinceEpoch(), -(5 * 3600 + 30 * 60)),
              QByteArray("2027-01-02T02:01:41.288-05:30"));
    // One millisecond before the epoch must round down to the previous second and day. Division
    // that truncates toward zero would give second 0 and a negative remainder.
    EXPECT_EQ(IsoTimeText(-1, 0), QByteArray("1969-12-31T23:59:59.999+00:00"));
    // Spreadsheet day numbers count from 1899-12-30, and the time of day is the fraction: here
    // 37901.288 s of 86400. EXPECT_EQ allows no rounding difference, so the function must arrive
    // at exactly this double.
    const double days = QDate(1899, 12, 30).daysTo(QDate(2027, 1, 2));
    EXPECT_EQ(SpreadsheetDateTime(moscow.toMSecsSinceEpoch(), 3 * 3600),
              days + (10 * 3600 + 31 * 60 + 41.288) / 86400.0);
    // 25569 is the number of days from 1899-12-30 to 1970-01-01.
    EXPECT_EQ(SpreadsheetDateTime(0, 0), 25569.0);
}

// The time texts are made in part once a minute: across minutes, days and a
// year's end, with the offset changing between calls, each is still the one
// QDateTime gives for that instant.
TEST(ExportText, IsoTimesAcrossMinutesDaysAndOffsetsAsQtGivesThem)
{
    // The start is 2 min 2 s before the new year in UTC. At -05:30 that is still the evening of 31
    // December, at the positive offsets already 1 January, so a change of offset also changes day
    // and year.
    const qint64 start = QDateTime(QDate(2026, 12, 31), QTime(23, 57, 58), Qt::UTC).toMSecsSinceEpoch();
    const int offsets[] = {3 * 3600, -(5 * 3600 + 30 * 60), 45 * 60, 3 * 3600};
    for (int i = 0; i < 400; ++i) {
        // Steps of 997 ms walk through the milliseconds and over several minutes. Each seventh
        // instant jumps a minute ahead and the next one falls back, so a kept minute must be
        // dropped in both directions.
        const qint64 ms = start + qint64(i) * 997 + (i % 7 == 0 ? 60000 : 0);
        // The second pass asks for the same instant under the next offset in the list, so text
        // kept for an instant's minute is wrong unless the offset is checked as well.
        for (int repeat = 0; repeat < 2; ++repeat) {
            const int offset = offsets[(i / 3 + repeat) % 4];
            const QString qt = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset).toString(Qt::ISODateWithMs);
            ASSERT_EQ(QString::fromLatin1(IsoTimeText(ms, offset)), qt) << i << " " << offset;
        }
    }
}

TEST(ChannelRows, OneRowPerElapsedTimeAndNoPointLostAtEqualTimes)
{
    channels::VectorSeries a, b;
    a.Append(1.0, 10.0);
    a.Append(1.0, 11.0);  // two points at one time: two rows
    b.Append(1.0, 20.0);
    b.Append(std::nan(""), 21.0);  // a damaged file's NaN time comes last
    // The default QDateTime is invalid and stands for a run without an origin. Both columns ask
    // for clock time, yet the first cell has to stay empty.
    ChannelRows rows({{1, "a", "", &a, true}, {2, "b", "", &b, true}}, QDateTime());
    std::vector<Cell> cells;
    std::vector<std::vector<double>> got;
    while (rows.Next(cells)) {
        EXPECT_EQ(cells[0].kind, Cell::Kind::Empty);  // no origin: no clock
        std::vector<double> row;
        // Cell 0 is the clock, cell 1 the elapsed time, and the channels follow. -1.0 marks a cell
        // without a number; none of the points has that value.
        for (size_t i = 1; i < cells.size(); ++i)
            row.push_back(cells[i].kind == Cell::Kind::Number ? cells[i].number : -1.0);
        got.push_back(row);
    }
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (std::vector<double>{1.0, 10.0, 20.0}));
    // The second point of a at 1.0 s gets a row of its own. The one point b has at that time went
    // into the row before, so its cell is empty here.
    EXPECT_EQ(got[1], (std::vector<double>{1.0, 11.0, -1.0}));
    // A NaN equals nothing, itself included, so it is tested with isnan and not as part of a whole
    // row.
    EXPECT_TRUE(std::isnan(got[2][0]));
    EXPECT_EQ(got[2][2], 21.0);
    EXPECT_EQ(rows.Done(), 1.0);
}

// The progress dialog runs the event loop, where "Очистка" or a connection
// may empty the channels: the export stops with a message, nothing written.
TEST(ChannelRows, ASeriesClearedDuringTheExportStopsIt)
{
    QTemporaryDir dir;
    channels::VectorSeries a;
    // More rows than one block of 4096, after which the progress callback is first called, so
    // points are still unread when it clears the series.
    for (int i = 0; i < 10000; ++i)
        a.Append(i, i);
    ChannelRows rows({{1, "a", "", &a, true}}, QDateTime());
    const QString path = dir.filePath("a.csv");
    // The callback returns true although it empties the series: the export must notice the loss by
    // itself and report an error, not a cancellation.
    const ExportResult result = WriteCsv(path, rows, {}, CsvStyleFor(QLatin1Char('.')), [&a](double) {
        a.Clear();
        return true;
    });
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.error, QStringLiteral("Точки канала 01 удалены во время экспорта, файл не записан"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ChannelRows, InfoNamesPortOriginChannelsAndTheOnesWithoutClock)
{
    ExportFixture f;
    // One minute after the origin, so that the export date and the start of the run cannot be
    // mistaken for each other in the expected lines.
    const QDateTime now = f.origin.addSecs(60);
    const ExportInfo info = ChannelExportInfo(f.Columns(), f.origin, "COM2", "19200", now);
    const ExportInfo expected{{"Программа", QStringLiteral("RM-9 ") + QLatin1String(kVersion)},
                              {"Дата экспорта", "2027-01-02T10:32:41.000+03:00"},
                              {"Порт", "COM2, 19200 бод"},
                              {"Начало отсчёта", "2027-01-02T10:31:41.000+03:00"},
                              {"Канал 01", "01 pH \"1\", мВ"},
                              {"Канал 03", "03"}};
    // The one extra entry is the note on channels without clock time. Its wording is left open
    // below; it just has to name channel 03, the one loaded from a file.
    ASSERT_EQ(info.size(), expected.size() + 1);
    EXPECT_EQ(info.mid(0, expected.size()), expected);
    EXPECT_EQ(info.back().first, QStringLiteral("Примечание"));
    EXPECT_THAT(info.back().second.toStdString(), HasSubstr("03"));
}

QByteArray Csv(RowSource& rows, const ExportInfo& info, QChar decimal)
{
    // Joins the pieces of the CSV source in memory, so the byte-exact tests need no file.
    return CollectBytes(CsvSource(rows, info, CsvStyleFor(decimal), {}));
}

TEST(CsvExport, RussianLocaleFileIsByteExact)
{
    ExportFixture f;
    ChannelRows rows(f.Columns(), f.origin);
    const QChar decimal = QLocale(QLocale::Russian, QLocale::Russia).decimalPoint().front();
    // The decimal comma makes ";" the separator, so "COM1; 9600" is quoted and the elapsed-time
    // heading with its comma is not. At 0.25 s both channels have a point and share a row. The
    // last row has no clock time because just the loaded channel has a point at 2 s.
    EXPECT_EQ(Csv(rows, f.info, decimal),
              QByteArray("\xEF\xBB\xBF"
                         "Программа;RM-9 1.0\r\n"
                         "Порт;\"COM1; 9600\"\r\n"
                         "\r\n"
                         "Время;Время от начала, с;\"01 pH \"\"1\"\", мВ\";03\r\n"
                         "2027-01-02T10:31:41.000+03:00;0;1,5;\r\n"
                         "2027-01-02T10:31:41.250+03:00;0,25;-0,1;7\r\n"
                         "2027-01-02T10:31:42.000+03:00;1;2;\r\n"
                         ";2;;1e-07\r\n"));
}

TEST(CsvExport, CLocaleFileIsByteExact)
{
    ExportFixture f;
    ChannelRows rows(f.Columns(), f.origin);
    // The same run with a decimal point and "," as separator: now the elapsed-time heading needs
    // quotes and "COM1; 9600" does not. The heading with pH "1" is quoted in both files, because
    // its own quotes must be doubled.
    EXPECT_EQ(Csv(rows, f.info, QLocale::c().decimalPoint().front()),
              QByteArray("\xEF\xBB\xBF"
                         "Программа,RM-9 1.0\r\n"
                         "Порт,COM1; 9600\r\n"
                         "\r\n"
                         "Время,\"Время от начала, с\",\"01 pH \"\"1\"\", мВ\",03\r\n"
                         "2027-01-02T10:31:41.000+03:00,0,1.5,\r\n"
                         "2027-01-02T10:31:41.250+03:00,0.25,-0.1,7\r\n"
                         "2027-01-02T10:31:42.000+03:00,1,2,\r\n"
                         ",2,,1e-07\r\n"));
}

TEST(CsvExport, FieldsQuotedAsRfc4180Says)
{
    // A field is quoted for its own separator, a quote or a line break, so "a,b" stays bare in a
    // file separated by ";". Quotes inside a quoted field are doubled.
    struct Case {
        const char* text;
        char separator;
        const char* field;
    } cases[] = {{"plain", ';', "plain"},        {"a;b", ';', "\"a;b\""},     {"a,b", ';', "a,b"},
                 {"a,b", ',', "\"a,b\""},        {"say \"x\"", ',', "\"say \"\"x\"\"\""},
                 {"two\r\nlines", ';', "\"two\r\nlines\""}};
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text), c.separator), QByteArray(c.field)) << c.text;
}

// A long run of rows of every kind of cell, many blocks of them: the rows
// are formatted on several threads and must come out whole and in order.
class LongRows final : public RowSource {
public:
    // At 4096 rows a block this makes 97 full blocks and a last one of 2688 rows, so the end of
    // the run falls inside a block.
    static constexpr int kRows = 400000;
    static constexpr qint64 kOriginMs = 1798875101000;  // 2027-01-02T10:31:41+03:00

    std::vector<Column> Columns() const override { return {{"t", true}, {"n", false}, {"e", false}, {"s", false}}; }
    bool Next(std::vector<Cell>& cells) override
    {
        if (next_ == kRows)
            return false;
        // The caller may pass the same vector again, so all four cells are reset first; otherwise
        // the text of one row would still stand in the next.
        cells.assign(4, Cell());
        cells[0].kind = Cell::Kind::Time;
        cells[0].msecsSinceEpoch = kOriginMs + qint64(next_) * 10;
        cells[0].offsetSeconds = 3 * 3600;
        cells[1] = Cell::Number(next_ + 0.5);
        // A rare text with quotes and the separator in it makes rows of uneven length, so a block
        // put in the wrong place or cut short changes the bytes. Column "e" stays empty
        // throughout.
        if (next_ % 997 == 0)
            cells[3] = Cell::Text(QStringLiteral("№ \"%1\"; ок").arg(next_));
        ++next_;
        return true;
    }
    double Done() const override { return double(next_) / kRows; }

    // The file as it must be, made row by row here.
    static QByteArray Expected()
    {
        // Without info lines the empty line still stands between the byte order mark and the
        // headings.
        QByteArray csv = "\xEF\xBB\xBF\r\nt;n;e;s\r\n";
        for (int i = 0; i < kRows; ++i) {
            // Row 0 is 2027-01-02T10:31:41.000+03:00;0,5;; followed by the quoted text. The number
            // is put together from integers, independent of the exporter; IsoTimeText is used as
            // it stands because a test above holds it against QDateTime.
            csv += IsoTimeText(kOriginMs + qint64(i) * 10, 3 * 3600) + ';' + QByteArray::number(i) + ",5;;";
            if (i % 997 == 0)
                csv += "\"№ \"\"" + QByteArray::number(i) + "\"\"; ок\"";
            csv += "\r\n";
        }
        return csv;
    }

private:
    int next_ = 0;
};

TEST(CsvExport, ALongRunComesOutWholeAndInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.csv");
    LongRows rows;
    int calls = 0;
    const ExportResult result = WriteCsv(path, rows, {}, CsvStyleFor(QLatin1Char(',')), [&calls](double) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(result.Ok()) << result.error.toStdString();
    // Progress is reported once per full block: 400000 / 4096 = 97 in whole numbers. The remaining
    // 2688 rows bring no further call.
    EXPECT_EQ(calls, LongRows::kRows / 4096);
    const QByteArray got = ReadAll(path);
    const QByteArray expected = LongRows::Expected();
    // Sizes first, then one plain comparison: EXPECT_EQ on the arrays would print megabytes of
    // bytes on a failure.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// Cancelled while blocks read earlier are being formatted: nothing is left.
TEST(CsvExport, ALongRunCancelledWhileBlocksAreFormattedLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.csv");
    LongRows rows;
    int calls = 0;
    // The 60th call returns false, with 37 of the 97 blocks still to come. The count checked below
    // shows that no call follows a refusal.
    const ExportResult result =
        WriteCsv(path, rows, {}, CsvStyleFor(QLatin1Char(',')), [&calls](double) { return ++calls < 60; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(calls, 60);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(TableRows, NumbersBecomeNumbersAndTheRestStaysText)
{
    // A number must use the table's own decimal separator, so "1.5" under a comma stays text and
    // is not guessed at. "NaN" stays text too, and blanks alone count as an empty cell. The number
    // 0 in the text and empty cases is a filler and is not compared.
    struct Case {
        const char* text;
        char separator;
        Cell::Kind kind;
        double number;
    } cases[] = {{"1,5", ',', Cell::Kind::Number, 1.5},   {"-0,001", ',', Cell::Kind::Number, -0.001},
                 {"1.5", ',', Cell::Kind::Text, 0},       {"1.5", '.', Cell::Kind::Number, 1.5},
                 {"12:30:01", '.', Cell::Kind::Text, 0},  {"  ", ',', Cell::Kind::Empty, 0},
                 {"NaN", '.', Cell::Kind::Text, 0},       {"7", ',', Cell::Kind::Number, 7}};
    for (const Case& c : cases) {
        const Cell cell = TableCell(QString::fromUtf8(c.text), QLatin1Char(c.separator));
        EXPECT_EQ(cell.kind, c.kind) << c.text;
        if (c.kind == Cell::Kind::Number)
            EXPECT_EQ(cell.number, c.number) << c.text;
    }
}

TEST(TableRows, TheGridUpToItsLastRowWithText)
{
    testing_support::NullPrompts prompts;
    table::MeasurementTable table(prompts);
    table.SetCell(1, 1, "10:00:00");
    table.SetCell(2, 1, "1,250");
    table.SetCell(2, 3, "text");
    TableRows rows(table, QLatin1Char(','));
    EXPECT_EQ(rows.Columns().size(), size_t(table::MeasurementTable::ColumnCount));
    EXPECT_EQ(rows.Columns()[0].heading, table.Cell(0, 0));
    // The last text is in row 3 and row 0 gives the headings, which leaves three data rows. Row 2
    // is empty but counts, as it lies between filled ones.
    EXPECT_EQ(rows.RowCount(), 3);
    std::vector<Cell> cells;
    // The first row delivered is table row 1; the headings come through Columns() and are not
    // repeated as data.
    ASSERT_TRUE(rows.Next(cells));
    EXPECT_EQ(cells[1].text, QStringLiteral("10:00:00"));
    EXPECT_EQ(cells[2].number, 1.25);
}

// An XLSX sheet's cells: reference -> (type, style, value or inline text).
struct SheetCell {
    QString type, style, value;
};

QMap<QString, SheetCell> SheetCells(const QByteArray& xml)
{
    QMap<QString, SheetCell> cells;
    // Groups 3 and 5 are the optional style and type, 7 the number and 8 the inline text. A cell
    // without content does not match, so contains() on the result tells whether a value was
    // written. Entities are not decoded, so compared texts should hold no escaped characters.
    static const QRegularExpression cell(
        QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"( s=\"([0-9]+)\")?( t=\"([a-zA-Z]+)\")?>(<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>)</c>"));
    const QString text = QString::fromUtf8(xml);
    for (auto it = cell.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        cells.insert(m.captured(1), {m.captured(5), m.captured(3), m.captured(7).isEmpty() ? m.captured(8) : m.captured(7)});
    }
    return cells;
}

class XlsxExport : public testing::Test {
protected:
    QMap<QString, QByteArray> Write(RowSource& rows, XlsxOptions options = {})
    {
        const QString path = dir.filePath("out.xlsx");
        const ExportResult result = WriteXlsx(path, rows, ExportFixture().info, {}, options);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that has a result.
        EXPECT_TRUE(result.Ok()) << result.error.toStdString();
        return ZipEntries(ReadAll(path));
    }
    QTemporaryDir dir;
};

TEST_F(XlsxExport, CellsAreTypedAndTheTimeIsADateCell)
{
    ExportFixture f;
    ChannelRows rows(f.Columns(), f.origin);
    const auto entries = Write(rows);
    const auto cells = SheetCells(entries.value("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(cells.value("A1").value, QStringLiteral("Время"));
    EXPECT_EQ(cells.value("B1").value, QStringLiteral("Дата и время"));
    EXPECT_EQ(cells.value("D1").value, QStringLiteral("01 pH \"1\", мВ"));
    // Row 3 is the second data row, at 0.25 s. The ISO time is an inline string, which keeps the
    // offset that a spreadsheet date cannot hold.
    EXPECT_EQ(cells.value("A3").type, QStringLiteral("inlineStr"));
    EXPECT_EQ(cells.value("A3").value, QStringLiteral("2027-01-02T10:31:41.250+03:00"));
    // The date-time cell: a number with the date format, exactly the day count.
    const SheetCell date = cells.value("B3");
    // In a sheet's XML a cell without a type is a number; what makes it show as a date is the
    // style, so that must be present.
    EXPECT_TRUE(date.type.isEmpty());
    EXPECT_FALSE(date.style.isEmpty());
    const double days = SpreadsheetDateTime(f.origin.toMSecsSinceEpoch() + 250, 3 * 3600);
    EXPECT_EQ(Bits(ReadXmlNumber(date.value.toLatin1())), Bits(days));
    EXPECT_THAT(entries.value("xl/styles.xml").toStdString(), HasSubstr("formatCode=\"yyyy-mm-dd hh:mm:ss.000\""));
    EXPECT_EQ(cells.value("C3").value, QStringLiteral("0.25"));
    EXPECT_EQ(cells.value("D3").value, QStringLiteral("-0.1"));
    EXPECT_EQ(cells.value("E3").value, QStringLiteral("7"));
    // The workbook has 1E-7 where the CSV writes 1e-07: the number is text from another formatter,
    // so tests of many values compare parsed bits and not the texts.
    EXPECT_EQ(cells.value("E5").value, QStringLiteral("1E-7"));
    EXPECT_FALSE(cells.contains("A5"));  // only the loaded channel: no clock time
    // Row 5 is the time 2.0 s, where the recorded channel has no point: its cell is left out, not
    // written as zero.
    EXPECT_FALSE(cells.contains("D5"));
    const QByteArray workbook = entries.value("xl/workbook.xml");
    EXPECT_THAT(workbook.toStdString(), HasSubstr("name=\"Данные\""));
    EXPECT_THAT(workbook.toStdString(), HasSubstr("name=\"Сведения\""));
    const auto info = SheetCells(entries.value("xl/worksheets/sheet2.xml"));
    EXPECT_EQ(info.value("A2").value, QStringLiteral("Порт"));
    EXPECT_EQ(info.value("B2").value, QStringLiteral("COM1; 9600"));
}

TEST_F(XlsxExport, NumbersReadBackBitForBitUnderADecimalCommaLocale)
{
    // The program runs under the user's locale (QApplication sets it), where
    // the C library prints a decimal comma.
    const std::string former = std::setlocale(LC_NUMERIC, nullptr);
    // Locale names differ between systems, so three are tried in turn. A failed call returns null
    // and leaves the locale alone.
    const bool comma = std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE.UTF-8")
                       || std::setlocale(LC_NUMERIC, "Russian_Russia.1251");
    channels::VectorSeries values;
    const std::vector<double> expected = InstrumentValues(20000);
    for (size_t i = 0; i < expected.size(); ++i)
        values.Append(static_cast<double>(i) / 1000.0, expected[i]);
    ChannelRows rows({{1, "a", "", &values, true}}, QDateTime());
    const auto cells = SheetCells(Write(rows).value("xl/worksheets/sheet1.xml"));
    // The locale goes back before the ASSERT lines below, which leave the test on a failure and
    // would let the decimal comma leak into later tests.
    std::setlocale(LC_NUMERIC, former.c_str());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Row 1 holds the headings and the times all differ, so point i stands alone in row i + 2,
        // and column D is the first channel.
        const QString ref = QStringLiteral("D%1").arg(i + 2);
        ASSERT_TRUE(cells.contains(ref)) << ref.toStdString();
        ASSERT_EQ(Bits(ReadXmlNumber(cells.value(ref).value.toLatin1())), Bits(expected[i])) << ref.toStdString();
    }
    // Skipped at the end and not at the start, so the bits are checked in either case and the skip
    // merely records the weaker conditions.
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma here: checked under the C locale only";
}

// The library cannot print a value that is not finite: such a value goes in
// as the text the program shows for it.
TEST_F(XlsxExport, ValuesThatAreNotFiniteBecomeTheirTexts)
{
    channels::VectorSeries values;
    values.Append(0.0, std::nan(""));
    values.Append(1.0, INFINITY);
    values.Append(2.0, -INFINITY);
    ChannelRows rows({{1, "a", "", &values, true}}, QDateTime());
    const auto cells = SheetCells(Write(rows).value("xl/worksheets/sheet1.xml"));
    const char* texts[] = {"NaN", "+Inf", "-Inf"};
    for (int i = 0; i < 3; ++i) {
        // The inline string type matters as much as the text: NaN in a numeric cell is not a valid
        // number for a spreadsheet.
        const SheetCell cell = cells.value(QStringLiteral("D%1").arg(i + 2));
        EXPECT_EQ(cell.type, QStringLiteral("inlineStr")) << i;
        EXPECT_EQ(cell.value, QLatin1String(texts[i])) << i;
    }
}

TEST_F(XlsxExport, ALongRunContinuesOnFurtherSheetsUnderTheSameHeadings)
{
    channels::VectorSeries values;
    for (int i = 0; i < 8; ++i)
        values.Append(i, 100 + i);
    ChannelRows rows({{2, "b", "", &values, true}}, QDateTime());
    const auto entries = Write(rows, XlsxOptions{4});  // a heading and 3 rows a sheet
    const QString workbook = QString::fromUtf8(entries.value("xl/workbook.xml"));
    static const QRegularExpression sheet(QStringLiteral("<sheet name=\"([^\"]+)\""));
    QStringList names;
    for (auto it = sheet.globalMatch(workbook); it.hasNext();)
        names << it.next().captured(1);
    // The first data sheet has no number, further ones count from 2, and the info sheet comes
    // last.
    EXPECT_EQ(names, (QStringList{"Данные", "Данные 2", "Данные 3", "Сведения"}));
    QList<double> seen;
    for (int s = 1; s <= 3; ++s) {
        const auto cells = SheetCells(entries.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s)));
        EXPECT_EQ(cells.value("D1").value, QStringLiteral("02 b")) << s;
        // Sheets end at row 4, so a fifth row would mean that the limit does not count the
        // heading.
        EXPECT_FALSE(cells.contains("C5")) << s;
        for (int r = 2; r <= 4; ++r) {
            // Eight points fill the sheets as 3, 3 and 2, so row 4 of the third sheet is missing
            // and has to be passed over.
            if (cells.contains(QStringLiteral("D%1").arg(r)))
                seen << cells.value(QStringLiteral("D%1").arg(r)).value.toDouble();
        }
    }
    EXPECT_EQ(seen, (QList<double>{100, 101, 102, 103, 104, 105, 106, 107}));
}

// Sheets of several megabytes: each full one is deflated in the background
// while the next is written, in chunks on several threads. Every row comes
// back once, in order, its values bit for bit (ZipEntries checks each part's
// size and CRC-32).
TEST_F(XlsxExport, LongSheetsPackedWhileTheNextIsWrittenReadBackWhole)
{
    // Exactly three full sheets, the boundary case: an empty fourth data sheet would push the info
    // to sheet5.xml, which must not exist.
    constexpr int kRows = 75000;
    constexpr qint64 kSheetRows = 25001;  // 25000 rows under the headings: 3 full sheets
    const std::vector<double> expected = InstrumentValues(kRows);
    channels::VectorSeries values;
    for (int i = 0; i < kRows; ++i)
        values.Append(i * 0.01, expected[size_t(i)]);
    ChannelRows rows({{1, "a", "", &values, true}}, ExportFixture().origin);
    const auto entries = Write(rows, XlsxOptions{kSheetRows});
    ASSERT_FALSE(entries.isEmpty()) << "the archive does not read back";
    EXPECT_FALSE(entries.contains("xl/worksheets/sheet5.xml"));  // 3 data sheets and the info
    int n = 0;
    for (int s = 1; s <= 3; ++s) {
        const QByteArray xml = entries.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(s));
        ASSERT_GT(xml.size(), 4 << 20) << "sheet " << s << ": under a few of the packer's 1 MB chunks";
        EXPECT_TRUE(xml.endsWith("</worksheet>")) << s;
        const auto cells = SheetCells(xml);
        EXPECT_EQ(cells.value("A1").value, QStringLiteral("Время")) << s;
        // r starts again on each sheet while n runs on through all points, so a row lost or
        // repeated where two sheets meet shifts everything after it and fails at once.
        for (int r = 2; r <= kSheetRows; ++r, ++n) {
            const QString ref = QStringLiteral("D%1").arg(r);
            ASSERT_TRUE(cells.contains(ref)) << s << " " << ref.toStdString();
            ASSERT_EQ(Bits(ReadXmlNumber(cells.value(ref).value.toLatin1())), Bits(expected[size_t(n)]))
                << s << " " << ref.toStdString();
            // The first 19 characters reach from the date to the seconds. Points are 10 ms apart,
            // so point 100 must read 10:31:42.
            ASSERT_EQ(cells.value(QStringLiteral("A%1").arg(r)).value.left(19),
                      QString::fromLatin1(IsoTimeText(ExportFixture().origin.toMSecsSinceEpoch() + qint64(n) * 10,
                                                      3 * 3600).left(19)))
                << s << " " << r;
        }
    }
    EXPECT_EQ(n, kRows);
}

// Cancelling, whichever the kind, leaves the former file as it was and no
// file of the export's own in the folder.
class CancelledExport : public testing::TestWithParam<FileKind> {};

TEST_P(CancelledExport, LeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.out");
    ASSERT_TRUE(WriteWholeFile(path, QByteArray("former")).isEmpty());
    channels::VectorSeries values;
    for (int i = 0; i < 20000; ++i)
        values.Append(i, i);
    ChannelRows rows({{1, "a", "", &values, true}}, QDateTime());
    int calls = 0;
    // Goes on at the first call and cancels at the second, after 8192 of the 20000 rows, when part
    // of the output has been made but the rows are not finished.
    const ExportProgress cancel = [&calls](double) { return ++calls < 2; };
    const ExportResult result = GetParam() == FileKind::Csv
                                    ? WriteCsv(path, rows, {}, CsvStyleFor(QLatin1Char('.')), cancel)
                                    : WriteXlsx(path, rows, {}, cancel);
    // Cancelling is no error: the flag is set and the message stays empty, so a caller can close
    // quietly.
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ReadAll(path), QByteArray("former"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"run.out"});
}

// Cancelled while the workbook is packed or copied, after its last row.
TEST(XlsxCancel, AfterTheRowsLeavesNothingEither)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.xlsx");
    ExportFixture f;
    ChannelRows rows(f.Columns(), f.origin);
    int calls = 0;
    const ExportResult result = WriteXlsx(path, rows, {}, [&](double) {
        ++calls;
        // The fixture has four rows, far fewer than a block. The callback agrees while rows are
        // left and refuses from the first call after the last one, which puts the cancellation
        // into the later steps.
        return rows.Done() < 1.0;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Cancelled while full sheets are being deflated in the background: the
// export waits for them, and nothing is left, neither the target nor a
// temporary file.
TEST(XlsxCancel, WhileFullSheetsArePackedLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("run.xlsx");
    channels::VectorSeries values;
    for (int i = 0; i < 60000; ++i)
        values.Append(i, i * 0.5);
    ChannelRows rows({{1, "a", "", &values, true}}, QDateTime());
    // The system's temporary folder is shared and may already hold such names, so the list is
    // compared with itself before and after and not expected to be empty.
    const QStringList tempBefore = QDir::temp().entryList({"rm9-xlsx-*"}, QDir::AllEntries | QDir::Hidden);
    int calls = 0;
    // A limit of 3000 leaves 2999 data rows a sheet. The tenth call comes after 40960 rows, which
    // is 13 full sheets and part of the 14th.
    const ExportResult result =
        WriteXlsx(path, rows, {}, [&](double) { return ++calls < 10; }, XlsxOptions{3000});
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(calls, 10);  // 40960 rows in: 14 sheets started, each full one deflated in the background
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir::temp().entryList({"rm9-xlsx-*"}, QDir::AllEntries | QDir::Hidden), tempBefore);
}

// A target that cannot be written: the system's text, and no file.
TEST_P(CancelledExport, UnwritableTargetGivesTheSystemsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/run.out");
    ExportFixture f;
    ChannelRows rows(f.Columns(), f.origin);
    const ExportResult result = GetParam() == FileKind::Csv
                                    ? WriteCsv(path, rows, {}, CsvStyleFor(QLatin1Char('.')), {})
                                    : WriteXlsx(path, rows, {}, {});
    EXPECT_FALSE(result.cancelled);
    // The expected reason is found by writing to the same path directly, so the test holds in any
    // system language and needs no fixed message.
    const QString system = WriteWholeFile(path, QByteArray("x"));
    ASSERT_FALSE(system.isEmpty());
    EXPECT_EQ(result.error, IoErrorText(path, system));
    EXPECT_FALSE(QFile::exists(path));
}

// Runs each TEST_P above for both kinds of file; the lambda makes the test names end in Csv or
// Xlsx instead of a bare index.
INSTANTIATE_TEST_SUITE_P(BothKinds, CancelledExport, testing::Values(FileKind::Csv, FileKind::Xlsx),
                         [](const auto& info) { return info.param == FileKind::Csv ? "Csv" : "Xlsx"; });

}  // namespace
}  // namespace rm9::dataexport
