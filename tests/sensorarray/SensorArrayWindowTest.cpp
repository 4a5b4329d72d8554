/*
 * Drives the real window with simulated clicks and keys and compares what it shows with what the
 * IonStore holds. Button1 to Button4 switch the capture of one step each, Button5 computes the
 * results and Button6 writes the report; measurements are fed straight into the store, which makes
 * the window redraw. File dialogs and message boxes are answered by FakePrompts, and ManualClock
 * fixes the date and time, so no test waits for a user or depends on the day. Expected numbers are
 * written with a point and changed to the system's separator before they are compared.
 */
#include "common/Clock.h"
#include "common/Errors.h"
#include "common/LocaleText.h"
#include "sensorarray/SensorArrayWindow.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "support/FakePrompts.h"
#include "support/ManualClock.h"

namespace rm9::sensorarray {
namespace {

using testing_support::FakePrompts;

// Each test gets its own store, prompts, clock and visible window.
class SensorArrayWindowTest : public testing::Test {
protected:
    SensorArrayWindowTest()
    {
        clock.SetWallClockBase(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
        // Set before the window is built, so that the constructor has a running capture to switch
        // off; the first test checks that it did.
        store.SetCapturing(Step::Ex1, true);  // the window starts with no capture
        window = std::make_unique<SensorArrayWindow>(store, prompts, clock);
        window->ShowAt(QPoint(150, 120));
    }

    // Widgets are found by object name, so renaming one in the window breaks these tests even if
    // it looks the same.
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(QLatin1String(name)); }
    QTableWidget* Grid() { return window->findChild<QTableWidget*>(QStringLiteral("StringGrid1")); }
    // Row first, as in QTableWidget; IonStore's CellText and CommitCell take the column first.
    QString Cell(int row, int column) { return Grid()->item(row, column)->text(); }

    // Types `text` into the cell's editor and presses Enter there.
    void TypeAndEnter(int row, int column, const QString& text)
    {
        QTableWidget* grid = Grid();
        grid->setCurrentCell(row, column);
        grid->editItem(grid->item(row, column));
        // The table creates its editor inside the viewport and may delete an earlier one only
        // later, through the event loop. Looking for the visible one keeps a second call from
        // typing into the editor that was just closed.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        // A fatal failure leaves only this helper, not the test that called it.
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    IonStore store;
    FakePrompts prompts;
    ManualClock clock;
    // Declared last and therefore destroyed first, while the store, prompts and clock handed to it
    // still exist.
    std::unique_ptr<SensorArrayWindow> window;
};

TEST_F(SensorArrayWindowTest, ShowsItsCaptionsLabelsAndHeaders)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Гексатон"));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // The position and size include the window frame, so 150, 120 is the outer corner given to
    // ShowAt.
    EXPECT_EQ(window->frameGeometry(), QRect(150, 120, 419, 252));
    const std::pair<const char*, const char*> texts[] = {
        {"Button6", "Отчет"},
        {"Button1", "Ek1"},
        {"Button2", "Ek2"},
        {"Button3", "Ex1"},
        {"Button4", "Ex2"},
        {"Button5", "Результат"},
        {"StaticText1", "Крутизна"},
        {"Label1", "Ek1-Калибровка раствора. Отмерить 50 мл раствора \"1\"в стакан и записать"},
        {"Label2", "Ek2-прилить 10 мл раствора \"10\" и записать потенциалы"},
        {"Label3", "Ex1-измерить потенциал"},
        {"Label4", "Ex2-прилить 10 мл  Аналата(неизвестного раствора) и записать потенциалы"},
    };
    for (const auto& [name, text] : texts) {
        QWidget* w = window->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        // Read as a property because labels and buttons both have one called text; this needs no
        // cast to either class.
        const QString shown = w->property("text").toString();
        EXPECT_EQ(shown, QString::fromUtf8(text)) << name;
    }
    const QStringList headers = {" K", " NH4", " NO3", " Ca", " H2PO4", " pH"};
    for (int c = 0; c < kIonCount; ++c) {
        EXPECT_EQ(Cell(0, c), headers[c]);
        EXPECT_FALSE(Grid()->item(0, c)->flags() & Qt::ItemIsEditable);
        EXPECT_EQ(Cell(1, c), QString(QStringLiteral("0.0")).replace('.', SystemDecimalSeparator()));
    }
    EXPECT_FALSE(store.Capturing(Step::Ex1));
}

// Follows one capture from start to stop. While it runs, its own button reads as a stop button and
// the other three steps are locked, so two captures cannot be started from the window at once;
// computing and reporting stay possible.
TEST_F(SensorArrayWindowTest, CaptureToggleDisablesTheOthersAndFillsTheGrid)
{
    QTest::mouseClick(Button("Button1"), Qt::LeftButton);
    EXPECT_TRUE(store.Capturing(Step::Ek1));
    EXPECT_EQ(Button("Button1")->text(), QStringLiteral("Стоп"));
    for (const char* other : {"Button2", "Button3", "Button4"})
        EXPECT_FALSE(Button(other)->isEnabled()) << other;
    for (const char* free : {"Button5", "Button6"})
        EXPECT_TRUE(Button(free)->isEnabled()) << free;

    // Each stored measurement redraws: a stray text is replaced every time.
    for (double value : {10.0, 20.0, 30.25}) {
        Grid()->item(1, 1)->setText(QStringLiteral("stray"));
        store.StoreMeasurement(1, value);
        EXPECT_NE(Cell(1, 1), QStringLiteral("stray"));
    }
    EXPECT_EQ(store.Potentials(Step::Ek1)[1].Value(), 30.25L);
    // 30.25 lies exactly between two one-decimal texts and is rounded up to 30.3, while the store
    // keeps the full value.
    EXPECT_EQ(Cell(1, 1), QString(QStringLiteral("30.3")).replace('.', SystemDecimalSeparator()));

    QTest::mouseClick(Button("Button1"), Qt::LeftButton);
    EXPECT_FALSE(store.Capturing(Step::Ek1));
    // The caption after a stop has Cyrillic letters where the one at the start has Latin ones.
    // They look alike but do not compare equal.
    EXPECT_EQ(Button("Button1")->text(), QString::fromUtf16(u"\u0415\u043A1"));  // Cyrillic Е, к
    for (const char* other : {"Button2", "Button3", "Button4"})
        EXPECT_TRUE(Button(other)->isEnabled()) << other;

    // With no capture a measurement neither stores nor redraws.
    Grid()->item(1, 1)->setText(QStringLiteral("typed"));
    // The text put into the cell survives, which shows that no redraw took place.
    store.StoreMeasurement(1, 99.0);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("typed"));
    EXPECT_EQ(store.Potentials(Step::Ek1)[1].Value(), 30.25L);

    // Two clicks start and stop the capture, which brings up this button's own caption after a
    // stop.
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    EXPECT_EQ(Button("Button3")->text(), QString::fromUtf16(u"\u0415x1"));  // Cyrillic Е, Latin x
}

TEST_F(SensorArrayWindowTest, EnterCommitsPointNumbersAndRedraws)
{
    const QChar sep = SystemDecimalSeparator();
    TypeAndEnter(2, 3, QStringLiteral("-12.5"));
    EXPECT_EQ(store.Potentials(Step::Ek2)[3].Value(), -12.5L);
    EXPECT_EQ(Cell(2, 3), QString(QStringLiteral("-12.5")).replace('.', sep));

    // With a comma the text is refused, and the redraw after Enter puts the stored -12.5 back in
    // place of what was typed. This holds even where the system's separator is a comma.
    TypeAndEnter(2, 3, QStringLiteral("-12,5"));
    EXPECT_EQ(store.Potentials(Step::Ek2)[3].Value(), -12.5L);
    EXPECT_EQ(Cell(2, 3), QString(QStringLiteral("-12.5")).replace('.', sep));

    // The K and NH4 potentials are still zero, so the calculation gives the NH4 concentration of
    // 1.2395 from the table, shown as a thousandth. That leaves a nonzero text in a result row for
    // the next step to try to overwrite.
    QTest::mouseClick(Button("Button5"), Qt::LeftButton);
    ASSERT_EQ(Cell(5, 1), QString(QStringLiteral("1.24E-03")).replace('.', sep));
    TypeAndEnter(5, 1, QStringLiteral("7"));
    EXPECT_EQ(Cell(5, 1), QString(QStringLiteral("1.24E-03")).replace('.', sep));
    TypeAndEnter(6, 0, QStringLiteral("7"));
    EXPECT_EQ(Cell(6, 0), QString(QStringLiteral("0.0")).replace('.', sep));
    EXPECT_TRUE(store.Results().slopes[0].IsZero());

    // Enter on the grid itself, no editor open, commits the cell's text too.
    Grid()->setCurrentCell(4, 0);
    Grid()->item(4, 0)->setText(QStringLiteral("7.5"));
    // This is the keypad's Enter, while the helper above sends Return; both keys commit.
    QTest::keyClick(Grid(), Qt::Key_Enter);
    EXPECT_EQ(store.Potentials(Step::Ex2)[0].Value(), 7.5L);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('|').toStdString();
}

// The report is made from the texts in the grid and not from the store, so a cell that was changed
// but not committed appears in it as it stands.
TEST_F(SensorArrayWindowTest, ReportWritesTheGridAsShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.txt"));

    // No file answer is queued, which FakePrompts treats as a cancelled dialog; the request is
    // recorded all the same, and no file may appear.
    QTest::mouseClick(Button("Button6"), Qt::LeftButton);  // cancelled
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    ASSERT_EQ(prompts.requests.size(), 1u);
    EXPECT_EQ(prompts.requests[0].filter, QStringLiteral("Текст(*.txt) (*.txt)"));
    EXPECT_EQ(prompts.requests[0].defaultSuffix, QStringLiteral("txt"));
    EXPECT_FALSE(prompts.requests[0].confirmOverwrite);

    store.Potentials(Step::Ek1)[1] = Real48::FromValue(80);
    // The potential was assigned directly, without the signal that StoreMeasurement sends, so the
    // grid has to be redrawn by hand.
    window->RefreshGrid();
    Grid()->item(6, 5)->setText(QStringLiteral("typed"));  // not committed
    prompts.fileAnswers.push_back(path);
    QTest::mouseClick(Button("Button6"), Qt::LeftButton);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The split leaves an empty tenth piece after the last line feed, and each of the nine lines
    // keeps its carriage return at the end.
    ASSERT_EQ(lines.size(), 10);  // nine lines, each ended by CR LF
    // Each Cyrillic letter takes one byte, as in Windows-1251, so the file is not UTF-8.
    EXPECT_TRUE(lines[0].startsWith("\x20\xCE\xF2\xF7\xE5\xF2")) << lines[0].toStdString();  // " Отчет"
    EXPECT_TRUE(lines[0].endsWith(ShortDateText(QDate(2024, 3, 5)).toLatin1() + "   "
                                  + LongTimeText(QTime(9, 7, 3)).toLatin1() + "\r"));
    const QByteArray sep(1, SystemDecimalSeparator().toLatin1());
    // The row label fills 9 characters and each value is set to the right in 10, so the 80.0 of
    // NH4 takes characters 19 to 28. Grid row r is found at lines[r + 2].
    EXPECT_EQ(lines[3], QByteArray("Ek1             0.0      80.0       0.0       0.0       0.0       0.0  mV\r")
                            .replace(".", sep));
    EXPECT_TRUE(lines[8].endsWith("     typed  mV\r")) << lines[8].toStdString();
    EXPECT_EQ(lines[9], QByteArray());
    EXPECT_TRUE(prompts.boxes.isEmpty());

    // The folder does not exist, so the file cannot be created. WriteReport is called directly
    // because Qt does not support exceptions that pass out of a slot through its event handling.
    prompts.fileAnswers.push_back(dir.filePath(QStringLiteral("missing/report.txt")));
    EXPECT_THROW(window->WriteReport(), IoError);
}

// A stopped lookup sets the NH4 concentration to 5995; one thousandth of it,
// 5.99499999999999999989... in extended precision, reads 5.99E+00 in the grid
// and in the report alike.
TEST_F(SensorArrayWindowTest, ExtendedConcentrationReadsTheSameInGridAndReport)
{
    // On the K electrode this gives a slope of 10 / 0.39794 = 25.13 and a pK of about 1.81,
    // outside the table's 2.0 to 3.1, so the lookup stops with one message.
    TypeAndEnter(1, 0, QStringLiteral("0"));
    TypeAndEnter(2, 0, QStringLiteral("10"));
    TypeAndEnter(3, 0, QStringLiteral("0"));
    TypeAndEnter(4, 0, QStringLiteral("30"));
    QTest::mouseClick(Button("Button5"), Qt::LeftButton);
    EXPECT_EQ(prompts.boxes, QStringList{QStringLiteral("Error: pK вне таблицы")});
    const QChar sep = SystemDecimalSeparator();
    EXPECT_EQ(Cell(5, 1), QString(QStringLiteral("5.99E+00")).replace('.', sep));

    QTemporaryDir dir;
    prompts.fileAnswers.push_back(dir.filePath(QStringLiteral("report.txt")));
    QTest::mouseClick(Button("Button6"), Qt::LeftButton);
    QFile file(dir.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 10);
    // Row 5 of the grid is lines[7], and the ten characters from 19 on are its NH4 column.
    EXPECT_EQ(lines[7].mid(19, 10), QByteArray("  5.99E+00").replace('.', QByteArray(1, sep.toLatin1())))
        << lines[7].toStdString();
}

// Closing must not destroy the window or stop the capture. The value stored meanwhile is in the
// grid when the window is shown again, and the button still offers to stop.
TEST_F(SensorArrayWindowTest, ClosingOnlyHides)
{
    QTest::mouseClick(Button("Button2"), Qt::LeftButton);
    window->close();
    EXPECT_FALSE(window->isVisible());
    store.StoreMeasurement(0, 42.0);  // a capture goes on while hidden
    window->ShowAt(QPoint(10, 10));
    EXPECT_EQ(Button("Button2")->text(), QStringLiteral("Стоп"));
    EXPECT_EQ(Cell(2, 0), QString(QStringLiteral("42.0")).replace('.', SystemDecimalSeparator()));
}

}  // namespace
}  // namespace rm9::sensorarray
