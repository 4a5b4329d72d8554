// Both spreadsheet exports through the real windows, offscreen: the chart's
// export dialog with the marked channels, and the table window's grid.

#include "channels/ChannelPanel.h"
#include "channels/ChartExportDialog.h"
#include "common/Clock.h"
#include "export/DataExportCommands.h"
#include "export/XlsxExport.h"
#include "table/MeasurementTable.h"
#include "table/ReportWindow.h"
#include "table/TableWindow.h"

#include "export/ZipEntries.h"
#include "support/FakePrompts.h"
#include "support/FileBytes.h"
#include "support/ManualClock.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <qcustomplot.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace rm9::dataexport {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing_support::FakePrompts;
using testing_support::ReadAll;
using testing_support::ZipEntries;

class ChartDataExport : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 300);
        panel.SetMarked(1, true);
        // The heading expected below, "01 pH1, мВ", needs all of this: the mark selects the
        // channel, the label gives "pH1", and the readout is the one place here that names the
        // unit.
        panel.SetNumberLabel(1, "pH1");
        panel.SetReadout(1, " 1.500 мВ");
        panel.SeriesOf(1).Append(0.5, 1.5);
        panel.SeriesOf(1).Append(1.0, 2.25);
        // The handler stands in for the program's own wiring. The origin has a fixed offset of
        // three hours, so the point at 1.0 s reads 10:00:01.000+03:00 on a machine in any time
        // zone.
        dialog.SetDataExport([this](FileKind kind) {
            RunContext run;
            run.origin = QDateTime(QDate(2027, 1, 2), QTime(10, 0), Qt::OffsetFromUTC, 3 * 3600);
            run.port = "COM1";
            run.speed = "9600";
            return ExportChannels(kind, panel, run, prompts, &dialog);
        });
        dialog.show();
    }
    QCustomPlot chart;
    FakePrompts prompts;
    channels::MemoryChannelPanel panel;
    // Declared after the chart, the prompts and the panel because it refers to them, directly or
    // through the handler; members are destroyed in reverse order, so the dialog goes first.
    channels::ChartExportDialog dialog{chart, prompts};
    QTemporaryDir dir;
};

TEST_F(ChartDataExport, CsvButtonWritesTheMarkedChannelsAndClosesTheDialog)
{
    ASSERT_TRUE(dialog.DataBox()->isVisible());
    EXPECT_EQ(dialog.DataCsvButton()->text(), QStringLiteral("Данные: CSV (Excel)"));
    const QString path = dir.filePath("run.csv");
    // The answer must be queued before the click, since the click runs the whole export, file
    // prompt included, before it returns.
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(dialog.DataCsvButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].defaultSuffix, QStringLiteral("csv"));
    EXPECT_TRUE(prompts.requests[0].confirmOverwrite);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('\n').toStdString();
    const QByteArray bytes = ReadAll(path);
    // The UTF-8 byte order mark, by which Excel recognises the encoding; without it the Cyrillic
    // headings could be read in the system's code page.
    EXPECT_THAT(bytes.toStdString(), StartsWith("\xEF\xBB\xBF"));
    // The tests run under the C locale: "," between fields, "." in numbers.
    EXPECT_THAT(bytes.toStdString(), HasSubstr("Порт,\"COM1, 9600 бод\"\r\n"));
    // The comma before the unit is also the field separator under this locale, hence the quotes.
    // The line ends here because one channel is marked.
    EXPECT_THAT(bytes.toStdString(), HasSubstr("\"01 pH1, мВ\"\r\n"));
    // The second point: 1.0 s after the origin at 10:00:00, elapsed time "1", value 2.25.
    EXPECT_THAT(bytes.toStdString(), HasSubstr("\r\n2027-01-02T10:00:01.000+03:00,1,2.25\r\n"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChartDataExport, XlsxButtonWritesAWorkbook)
{
    const QString path = dir.filePath("run.xlsx");
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(dialog.DataXlsxButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.requests.at(0).defaultSuffix, QStringLiteral("xlsx"));
    // A workbook is a ZIP archive, so the value is looked for in the XML of its first sheet.
    const auto entries = ZipEntries(ReadAll(path));
    EXPECT_THAT(entries.value("xl/worksheets/sheet1.xml").toStdString(), HasSubstr("<v>2.25</v>"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ChartDataExport, MarkedChannelsWithoutPointsGiveTheSaveCommandsMessages)
{
    // Channel 1 stays marked but loses its points, and channel 4 never had any, so the command
    // gives one message per channel, in channel order.
    panel.SeriesOf(1).Clear();
    panel.SetMarked(4, true);
    QTest::mouseClick(dialog.DataCsvButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.boxes, (QStringList{"Error: Нет данных в канале 01", "Error: Нет данных в канале 04"}));
    EXPECT_TRUE(prompts.requests.empty());  // nothing to write: no file asked for
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ChartDataExport, UnwritableTargetIsReportedAndTheDialogStays)
{
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString path = dir.filePath("missing/run.csv");
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(dialog.DataCsvButton(), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 1);
    // Just the path is compared, as the reason after it is the system's own text and differs
    // between platforms.
    EXPECT_THAT(prompts.boxes[0].toStdString(), HasSubstr(QDir::toNativeSeparators(path).toStdString()));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ChartDataPart, HiddenWithoutAHandler)
{
    QCustomPlot chart;
    FakePrompts prompts;
    channels::ChartExportDialog dialog(chart, prompts);
    // The dialog must be shown first: a child of a hidden window reports isVisible() as false
    // whatever its own state, and the check would prove nothing.
    dialog.show();
    EXPECT_FALSE(dialog.DataBox()->isVisible());
}

TEST(TableDataExport, BothButtonsExportTheGrid)
{
    FakePrompts prompts;
    ManualClock clock;
    table::MeasurementTable table(prompts);
    table::ReportWindow report;
    table::TableWindow window(table, report, prompts, clock);
    window.show();
    // The arguments are column, row and text. Row 0 holds the headings, so this names column 2,
    // and the next two calls fill the first data row.
    table.SetCell(2, 0, "pH1");
    table.SetCell(1, 1, "10:00:00");
    table.SetCell(2, 1, "1.250");
    QTemporaryDir dir;
    // The answers are queued in the order of the clicks below: CSV first, then XLSX.
    prompts.fileAnswers = {dir.filePath("t.csv"), dir.filePath("t.xlsx")};
    QTest::mouseClick(window.findChild<QPushButton*>("ExportCsvButton"), Qt::LeftButton);
    QTest::mouseClick(window.findChild<QPushButton*>("ExportXlsxButton"), Qt::LeftButton);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('\n').toStdString();
    const QByteArray csv = ReadAll(dir.filePath("t.csv"));
    EXPECT_THAT(csv.toStdString(), HasSubstr("\r\n" + table.Cell(0, 0).toStdString() + ","));
    // Column 0 is empty, the time stays text, and "1.250" has become a number, written as 1.25.
    // The final comma shows that more columns follow.
    EXPECT_THAT(csv.toStdString(), HasSubstr("\r\n,10:00:00,1.25,"));
    const auto sheet = ZipEntries(ReadAll(dir.filePath("t.xlsx"))).value("xl/worksheets/sheet1.xml");
    // C2 is column 2 of the first data row, below the headings in row 1. The cell has no type
    // attribute, so a spreadsheet takes it as a number.
    EXPECT_THAT(sheet.toStdString(), HasSubstr("<c r=\"C2\"><v>1.25</v></c>"));
}

}  // namespace
}  // namespace rm9::dataexport
