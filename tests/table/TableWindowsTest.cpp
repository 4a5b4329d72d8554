/*
 * Drives the table window and the report window the way a user does, by clicking buttons found by
 * object name, and then checks widgets, table, files and clipboard. The table window works on a
 * MeasurementTable and opens the report window for report 2, while report 1 goes to a file chosen
 * through the prompts. Prompts and clock are test doubles, and the font and print dialogs are
 * replaced by callbacks, so no test waits for a person. Failures are tested by calling the
 * window's method directly.
 */
#include "common/Clock.h"
#include "common/Cp1251.h"
#include "common/Errors.h"
#include "common/LocaleText.h"
#include "table/MeasurementTable.h"
#include "table/TableReports.h"
#include "table/TableWindow.h"
#include "table/ReportWindow.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "support/FileBytes.h"
#include "support/FakePrompts.h"
#include "support/ManualClock.h"

namespace rm9::table {
namespace {

using testing_support::ReadAll;

using testing_support::FakePrompts;

// GoogleTest builds a new fixture for each test, so rows, window positions and dialog answers
// don't carry over from one to the next.
class TableWindows : public testing::Test {
protected:
    void SetUp() override { tableWindow.show(); }

    // Records a failure and returns null when the child is missing. It can't use ASSERT_NE, which
    // needs a function returning void, so callers that want to stop there assert on the result
    // themselves.
    template <typename T>
    T* Find(QWidget& window, const char* name)
    {
        auto* child = window.findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Sends a real mouse click, so a disabled button ignores it just as it would for a user.
    void Click(QWidget& window, const char* name)
    {
        if (auto* button = Find<QPushButton>(window, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    QString ReportText() { return Find<QTextEdit>(report, "RichEdit1")->toPlainText(); }
    // Closes one more row, with the reading in column 2, the first channel. The row number is
    // worked out after the first click, when FilledRows doesn't yet count the open row.
    void CloseRow(const QString& reading)
    {
        Click(tableWindow, "BitBtn1");
        table.SetCell(2, table.FilledRows() + 1, reading);
        Click(tableWindow, "BitBtn2");
    }

    // Order matters: tableWindow is built from references to the four members above it, so it must
    // be declared last, which also destroys it first.
    FakePrompts prompts;
    ManualClock clock;
    MeasurementTable table{prompts};
    ReportWindow report;
    TableWindow tableWindow{table, report, prompts, clock};
};

struct ButtonLook {
    const char* name;
    const char* caption;
    // Relative to the client area of the window, not to its frame.
    QRect geometry;
};

TEST_F(TableWindows, HaveTheirTitlesSizesFontButtonsAndGrid)
{
    // SetUp shows the table window only; this one has to be on screen too before its frame and
    // layout are measured.
    report.show();
    EXPECT_EQ(tableWindow.windowTitle(), QStringLiteral("Таблица"));
    // The frame size includes title bar and borders. The client area is what they leave of it, so
    // the edit and the grid below are compared with width() and height() instead of fixed numbers.
    EXPECT_EQ(tableWindow.frameGeometry().size(), QSize(621, 301));
    EXPECT_TRUE(tableWindow.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(tableWindow.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(tableWindow.font().pixelSize(), 11);
    EXPECT_EQ(report.windowTitle(), QStringLiteral("Отчет N2"));
    EXPECT_EQ(report.frameGeometry().size(), QSize(544, 375));
    EXPECT_EQ(report.frameGeometry().topLeft(), QPoint(201, 178));

    // Neighbours overlap by one pixel: the first covers x from 2 to 42 and the second starts at
    // 42. The report window's buttons have a one-pixel gap instead. The trailing space in the last
    // caption is part of the comparison.
    const ButtonLook tableButtons[] = {
        {"BitBtn1", "Старт", QRect(2, 2, 41, 25)},
        {"BitBtn2", "Стоп", QRect(42, 2, 41, 25)},
        {"BitBtn4", "Отчет 1", QRect(82, 2, 55, 25)},
        {"BitBtn3", "Отчет 2 ", QRect(136, 2, 49, 25)},
    };
    for (const ButtonLook& b : tableButtons) {
        auto* button = Find<QPushButton>(tableWindow, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
    }
    const ButtonLook reportButtons[] = {
        {"Button1", "Вывод в буфер", QRect(2, 2, 89, 25)},
        {"Button2", "Печать", QRect(92, 2, 75, 25)},
        {"Button3", "Шрифт", QRect(168, 2, 75, 25)},
    };
    for (const ButtonLook& b : reportButtons) {
        auto* button = Find<QPushButton>(report, b.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption)) << b.name;
        EXPECT_EQ(button->geometry(), b.geometry) << b.name;
    }
    auto* edit = Find<QTextEdit>(report, "RichEdit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->geometry(), QRect(0, 29, report.width(), report.height() - 29));

    auto* grid = Find<QTableView>(tableWindow, "StringGrid1");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->geometry(), QRect(0, 30, tableWindow.width(), tableWindow.height() - 30));
    EXPECT_EQ(grid->verticalHeader()->width(), 40);
    EXPECT_EQ(grid->horizontalHeader()->height(), 20);
    EXPECT_EQ(grid->columnWidth(0), 70);
    EXPECT_EQ(grid->columnWidth(8), 70);
    EXPECT_EQ(grid->rowHeight(0), 20);
    // The model counts from 0, so this is table row 49, and column 8 above is table column 9, the
    // eighth channel.
    EXPECT_EQ(grid->rowHeight(48), 20);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::SingleSelection);
    // Grabbing makes the grid paint itself, so the drawing code runs as well.
    EXPECT_FALSE(grid->grab().isNull());
}

// Walks one window through a chain of clicks; each step starts from the state the one before left,
// so their order can't be changed. Report 1 is available only with a closed row and none open,
// report 2 at all times.
TEST_F(TableWindows, ButtonsFollowTheClicks)
{
    struct Step {
        const char* click;  // nullptr: the state after creation
        bool start, stop, report1;
    };
    const Step steps[] = {
        {nullptr, true, false, false},
        {"BitBtn2", true, false, false},  // "Стоп" with no open row
        {"BitBtn1", false, true, false},
        {"BitBtn1", false, true, false},  // disabled: ignored
        {"BitBtn2", true, false, true},
        {"BitBtn1", false, true, false},
    };
    auto* start = Find<QPushButton>(tableWindow, "BitBtn1");
    auto* stop = Find<QPushButton>(tableWindow, "BitBtn2");
    auto* report1 = Find<QPushButton>(tableWindow, "BitBtn4");
    auto* report2 = Find<QPushButton>(tableWindow, "BitBtn3");
    for (const Step& s : steps) {
        if (s.click)
            Click(tableWindow, s.click);
        const std::string where = s.click ? s.click : "creation";
        EXPECT_EQ(start->isEnabled(), s.start) << where;
        EXPECT_EQ(stop->isEnabled(), s.stop) << where;
        EXPECT_EQ(report1->isEnabled(), s.report1) << where;
        EXPECT_TRUE(report2->isEnabled()) << where;
    }
    // The chain closes one row and ends with a second one open.
    EXPECT_EQ(table.FilledRows(), 1);
    EXPECT_TRUE(table.RowCapture());
}

TEST_F(TableWindows, GridFollowsTheTable)
{
    // Sections and rows of the model are one less than the table's: SetCell(3, 1) shows up at row
    // 0, column 2, and row 0 of the table supplies the horizontal header.
    QAbstractItemModel* model = Find<QTableView>(tableWindow, "StringGrid1")->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Время"));
    Click(tableWindow, "BitBtn1");
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    table.SetCell(3, 0, QStringLiteral("pNa"));
    table.SetCell(3, 1, QStringLiteral(" 1.000 pX"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("pNa"));
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QStringLiteral(" 1.000 pX"));
    // Empties the caption of the time column and the number of the open row too, not just the
    // readings.
    table.Clear();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(model->headerData(0, Qt::Vertical).toString(), QString());
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), QString());
}

TEST_F(TableWindows, ClosingHidesTheWindowAndTheCaptureGoesOn)
{
    Click(tableWindow, "BitBtn1");
    EXPECT_TRUE(tableWindow.close());
    EXPECT_FALSE(tableWindow.isVisible());
    EXPECT_TRUE(table.RowCapture());
    // Written while the window is hidden: the open row lives in the table, so it can still be
    // filled, and closed after the window is shown again.
    table.SetCell(2, 1, QStringLiteral(" 5.000 pX"));
    tableWindow.show();
    Click(tableWindow, "BitBtn2");
    EXPECT_EQ(table.FilledRows(), 1);
    EXPECT_EQ(table.Cell(2, 1), QStringLiteral(" 5.000 pX"));
}

TEST_F(TableWindows, ShowAtPlacesTheWindowAnewEveryTime)
{
    tableWindow.close();
    tableWindow.ShowAt(QPoint(118, 92));
    EXPECT_TRUE(tableWindow.isVisible());
    EXPECT_EQ(tableWindow.frameGeometry().topLeft(), QPoint(118, 92));
    // Moved away while visible, so the second ShowAt has to reposition a window that is already
    // open.
    tableWindow.move(400, 300);
    tableWindow.ShowAt(QPoint(118, 92));
    EXPECT_EQ(tableWindow.frameGeometry().topLeft(), QPoint(118, 92));
}

TEST_F(TableWindows, Report1AsksForATextFileAndCancelEndsQuietly)
{
    // The button for report 1 stays disabled until a row has been closed. No file answer is
    // queued, so the dialog counts as cancelled.
    CloseRow(QStringLiteral("a"));
    Click(tableWindow, "BitBtn4");
    ASSERT_EQ(prompts.requests.size(), 1u);
    const FileDialogRequest& r = prompts.requests[0];
    EXPECT_EQ(r.title, QStringLiteral("Вывод отчета"));
    EXPECT_EQ(r.filter, QStringLiteral("Текстовые файлы *.txt (*.txt)"));
    EXPECT_EQ(r.defaultSuffix, QStringLiteral("txt"));
    // The dialog must not ask before replacing a file; the next test relies on an existing one
    // being overwritten.
    EXPECT_FALSE(r.confirmOverwrite);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(TableWindows, Report1ReplacesAnExistingFileWithTheReportOfNow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Far longer than the report, so any old bytes left behind it would make the comparison
        // fail. The block closes the file before the window writes to it.
        f.write(QByteArray(5000, 'x'));
    }
    CloseRow(QStringLiteral(" 1.000 pX"));
    clock.SetWallClockBase(QDateTime(QDate(2001, 3, 4), QTime(5, 6, 7)));
    // One minute after the base of 05:06:07, so the report must carry 05:07:07. A time taken from
    // the base alone or from the system would not match.
    clock.AdvanceMs(60'000);
    prompts.fileAnswers = {path, path};
    Click(tableWindow, "BitBtn4");
    const QByteArray expected = Report1Bytes(table, QDateTime(QDate(2001, 3, 4), QTime(5, 7, 7)), QLocale::system());
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_TRUE(expected.contains(ToCp1251(LongTimeText(QTime(5, 7, 7)))));
    // The dialog opens on the report written last.
    Click(tableWindow, "BitBtn4");
    ASSERT_EQ(prompts.requests.size(), 2u);
    EXPECT_EQ(prompts.requests[1].initialPath, path);
}

TEST_F(TableWindows, Report1FailureThrowsTheSystemsText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/r.txt"));
    prompts.fileAnswers = {path};
    try {
        // Called directly and not by a click, as Qt doesn't support exceptions passing through its
        // event handling. It also works with no closed row, when the button would be disabled.
        tableWindow.WriteReport1();
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("r.txt"))) << e.Text().toStdString();
        // The system's own text for a file in a missing folder.
        QFile probe(path);
        // Fails on the same path to get the system's wording, which keeps the check independent of
        // the system's language.
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly));
        EXPECT_TRUE(e.Text().contains(probe.errorString())) << e.Text().toStdString();
    }
}

TEST_F(TableWindows, Report2FillsTheReportWindowOnceWhereItWasLast)
{
    Click(tableWindow, "BitBtn3");
    EXPECT_TRUE(report.isVisible());
    // With no closed row the window still opens, with empty text.
    EXPECT_EQ(ReportText(), QString());
    EXPECT_EQ(report.frameGeometry().topLeft(), QPoint(201, 178));

    CloseRow(QStringLiteral("a"));
    CloseRow(QStringLiteral("b"));
    Click(tableWindow, "BitBtn1");  // an open row is not listed
    Click(tableWindow, "BitBtn3");
    // The second click must replace the text; if it were appended, each row would appear twice.
    Click(tableWindow, "BitBtn3");
    const QStringList lines = Report2Lines(table);
    ASSERT_EQ(lines.size(), 2);
    // Every line ends in a line break, the last one included.
    EXPECT_EQ(ReportText(), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    report.move(300, 250);
    report.close();
    EXPECT_FALSE(report.isVisible());
    Click(tableWindow, "BitBtn3");
    EXPECT_TRUE(report.isVisible());
    // Unlike the table window's ShowAt, reopening keeps the place where the user left this window.
    EXPECT_EQ(report.frameGeometry().topLeft(), QPoint(300, 250));
}

TEST_F(TableWindows, CopyPutsTheWholeTextOnTheClipboardAndLeavesItSelected)
{
    CloseRow(QStringLiteral(" 1.000 pX"));
    CloseRow(QStringLiteral(" 2.000 pX"));
    Click(tableWindow, "BitBtn3");
    // Emptied first, so text from an earlier copy can't pass for this one.
    QGuiApplication::clipboard()->clear();
    Click(report, "Button1");
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), Report2Lines(table).join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_TRUE(mime->hasHtml());
    EXPECT_TRUE(mime->html().contains(QStringLiteral("2.000 pX")));
    const QTextCursor cursor = Find<QTextEdit>(report, "RichEdit1")->textCursor();
    EXPECT_EQ(cursor.selectionStart(), 0);
    // The plain text has one character for each line break, as the document does, so its size is
    // also the end position of a full selection.
    EXPECT_EQ(cursor.selectionEnd(), ReportText().size());
}

TEST_F(TableWindows, FontDialogSetsTheWholeTextAndCancelChangesNothing)
{
    CloseRow(QStringLiteral(" 1.000 pX"));
    Click(tableWindow, "BitBtn3");
    QFont chosen(QStringLiteral("Courier New"));
    chosen.setPointSize(14);
    chosen.setBold(true);
    std::vector<QFont> asked;
    std::optional<QFont> answer = chosen;
    // Captures by reference: changing answer later changes what the next click gets, and an empty
    // optional stands for Cancel.
    report.SetFontDialog([&](const QFont& initial, QWidget*) {
        asked.push_back(initial);
        return answer;
    });

    Click(report, "Button3");
    Click(report, "Button3");  // starts from the font chosen last
    answer.reset();
    Click(report, "Button3");  // cancelled
    ASSERT_EQ(asked.size(), 3u);
    // The first dialog starts from the window's default font, and the cancelled third one from the
    // font chosen before it.
    EXPECT_EQ(asked[0].family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(asked[0].pixelSize(), 11);
    EXPECT_EQ(asked[1], chosen);
    EXPECT_EQ(asked[2], chosen);

    auto* edit = Find<QTextEdit>(report, "RichEdit1");
    EXPECT_EQ(edit->font().family(), QStringLiteral("Courier New"));
    // Visits each run of equally formatted characters, as setting the edit's own font doesn't
    // prove that existing text changed. The empty block after the last line break has no runs and
    // is passed over.
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_EQ(format.fontFamilies().toStringList(), QStringList{QStringLiteral("Courier New")});
            EXPECT_EQ(format.fontPointSize(), 14);
            EXPECT_EQ(format.fontWeight(), QFont::Bold);
        }
    }
}

TEST_F(TableWindows, PrintWritesTheReportToTheChosenPrinter)
{
    CloseRow(QStringLiteral(" 1.000 pX"));
    Click(tableWindow, "BitBtn3");
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("report.pdf"));
    bool accept = false;
    // Sets up the PDF output even when it returns false, so a missing file after the first click
    // shows that nothing was printed. Both locals are read at each call, so the test can change
    // them between clicks.
    report.SetPrintDialog([&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return accept;
    });

    Click(report, "Button2");  // cancelled
    EXPECT_FALSE(QFile::exists(output));

    accept = true;
    Click(report, "Button2");
    // PDF files begin with this mark, so the file was really written as one.
    EXPECT_TRUE(ReadAll(output).startsWith("%PDF"));

    output = dir.filePath(QStringLiteral("missing/report.pdf"));
    // The folder doesn't exist, so printing can't start. The direct call lets the exception reach
    // the test.
    EXPECT_THROW(report.PrintReport(), CommandError);
}

}  // namespace
}  // namespace rm9::table
