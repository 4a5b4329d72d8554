// The main window's spreadsheet export: "Экспорт", then the data part of the
// export dialog, with the clock time counted from the last clearing and a
// channel loaded from a graph file ("Чтение") left without it.

#include "app/MainWindow.h"
#include "app/Rm9Application.h"
#include "channels/ChartExportDialog.h"
#include "channels/ChartView.h"
#include "common/Clock.h"
#include "common/SaveFile.h"
#include "files/GraphFileFormat.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/FileBytes.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace rm9::app {
namespace {

using testing::HasSubstr;
using testing_support::FakePrompts;

// Drives one window through a live channel, a graph file loaded beside it, a CSV export through
// the modal dialog and an XLSX export from the chart's menu. Scripted file answers stand in for
// the file prompts, so each is queued just before the step that uses it. The closing clear must
// come last, as it resets the state both exports rely on.
TEST(MainWindowExport, MarkedChannelsWithClockTimeAndALoadedOneWithout)
{
    FakePrompts prompts;
    ManualClock clock;
    testing_support::NullPort port;
    link::ComPortMap ports;
    table::MeasurementTable table(prompts);
    sensorarray::IonStore store;
    QTemporaryDir dir;
    MainWindow window({prompts, clock, port, ports, table, store, dir.path(), false});
    static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts);
    // The application holds a plain pointer to the local prompts. The guard is declared after
    // them, so it runs before they are destroyed, even when an ASSERT returns early.
    const auto unset = qScopeGuard([] { static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr); });
    // A fixed offset of +03:00 keeps the expected timestamps independent of the machine's time
    // zone.
    clock.SetWallClockBase(QDateTime(QDate(2027, 1, 2), QTime(10, 0), Qt::OffsetFromUTC, 3 * 3600));
    clock.AdvanceMs(5000);
    window.ClearGraphs();  // the origin: 10:00:05
    // Moves the present away from the origin: a row stamped with the export time would read
    // 10:01:05 or later.
    clock.AdvanceMs(60000);

    channels::ChannelPanel& channels = window.Channels();
    channels.SetMarked(1, true);
    channels.SeriesOf(1).Append(1.5, 7.25);
    channels::VectorSeries loaded;
    loaded.Append(0.75, 3.0);
    const QString graph = dir.filePath("old.g02");
    ASSERT_TRUE(WriteWholeFile(graph, files::BinaryGraphBytes(loaded)).isEmpty());
    prompts.fileAnswers.push_back(graph);
    window.LoadGraphFile();
    // Channel 1 is already marked, and the loaded graph is expected in channel 2.
    ASSERT_TRUE(channels.IsMarked(2));

    const QString path = dir.filePath("run.csv");
    prompts.fileAnswers.push_back(path);
    bool clicked = false;
    // Must be queued before the click, which blocks while the modal dialog is open; the timer then
    // fires in the dialog's own event loop.
    QTimer::singleShot(0, [&clicked] {
        if (auto* dialog = qobject_cast<channels::ChartExportDialog*>(QApplication::activeModalWidget())) {
            clicked = true;
            dialog->DataCsvButton()->click();
        }
    });
    QTest::mouseClick(window.findChild<QPushButton*>("Button5"), Qt::LeftButton);
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('\n').toStdString();
    const std::string csv = testing_support::ReadAll(path).toStdString();
    EXPECT_THAT(csv, HasSubstr("Начало отсчёта,2027-01-02T10:00:05.000+03:00\r\n"));
    EXPECT_THAT(csv, HasSubstr("Порт,\"COM1, 9600 бод\"\r\n"));
    EXPECT_THAT(csv, HasSubstr("\r\n,0.75,,3\r\n"));  // the loaded channel: no clock time
    // Origin 10:00:05 plus x = 1.5 s gives 10:00:06.500; the last cell is empty because channel 2
    // has no point at that x.
    EXPECT_THAT(csv, HasSubstr("\r\n2027-01-02T10:00:06.500+03:00,1.5,7.25,\r\n"));
    EXPECT_THAT(csv, HasSubstr("Примечание,"));

    // The chart's menu offers the same export.
    const QString workbook = dir.filePath("run.xlsx");
    prompts.fileAnswers.push_back(workbook);
    std::unique_ptr<QMenu> menu(window.Chart().BuildContextMenu());
    QAction* xlsx = menu->findChild<QAction*>("ExportXlsxAction");
    ASSERT_NE(xlsx, nullptr);
    EXPECT_EQ(xlsx->text(), QStringLiteral("Данные: XLSX"));
    xlsx->trigger();
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('\n').toStdString();
    // An XLSX workbook is a ZIP archive, whose first bytes are "PK".
    EXPECT_EQ(testing_support::ReadAll(workbook).left(2), QByteArray("PK"));

    // A clearing ends the loaded channel's exception.
    window.ClearGraphs();
    // The array counts from 0, so index 1 is channel 2.
    EXPECT_FALSE(window.State().channelsWithoutClock[1]);
}

}  // namespace
}  // namespace rm9::app
