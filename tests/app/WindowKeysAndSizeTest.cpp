// The windows' keys (Escape hides the secondary windows) and their sizes.

#include "app/MainWindow.h"
#include "app/Rm9Application.h"
#include "app/WindowSet.h"
#include "link/ComPorts.h"
#include "sensorarray/SensorArrayWindow.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/ReportWindow.h"
#include "table/TableWindow.h"
#include "support/ManualClock.h"
#include "app/WindowSetFixture.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace rm9::app {
namespace {

// The window set with the "Гексатон" button shown, so that every control of
// the control panel is on screen.
class WindowKeysAndSizeTest : public WindowSetFixture {
protected:
    WindowKeysAndSizeTest() : WindowSetFixture(true) {}

    // The key tests read QApplication::focusWidget(), which needs an active window, so activation
    // must be complete before a key is sent. A failed ASSERT_TRUE returns from this helper alone;
    // the calling test runs on.
    static void ShowActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << window.objectName().toStdString();
    }
};

TEST_F(WindowKeysAndSizeTest, EscapeHidesTheTableReportAndSensorArrayWindows)
{
    windows_.MainWindow().show();
    const QList<QWidget*> windows{&windows_.TableWindow(), &windows_.ReportWindow(),
                                  &windows_.SensorArrayWindow()};
    for (QWidget* window : windows) {
        ShowActive(*window);
        // The key goes to the focused child, as a real key press would, so the test also covers a
        // child that might take Escape before the window sees it. With nothing focused, the window
        // gets the key itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
        EXPECT_TRUE(windows_.MainWindow().isVisible());
    }
}

TEST_F(WindowKeysAndSizeTest, EscapeInASensorArrayCellEditorCancelsTheEditOnly)
{
    sensorarray::SensorArrayWindow& window = windows_.SensorArrayWindow();
    ShowActive(window);
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    grid->setCurrentCell(1, 0);
    const QString before = grid->item(1, 0)->text();
    grid->editItem(grid->item(1, 0));
    // editItem() opens the cell's editor and gives it the focus, so the editor is reached as the
    // focused widget.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("12"));
    // The grid's item delegate takes this Escape and drops the typed text, so the key does not
    // reach the window.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(grid->item(1, 0)->text(), before);
    // With the editor gone, Escape hides the window.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowKeysAndSizeTest, AtItsMinimumSizeTheMainWindowClipsNoControlOfTheControlPanel)
{
    MainWindow& window = windows_.MainWindow();
    window.show();
    // The minimum size bounds the request, so 1 by 1 gives the smallest size the window can have.
    // The pending layout events must run before any geometry is read.
    window.resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), window.minimumSize());
    EXPECT_GT(window.minimumWidth(), 0);

    auto* panel = window.findChild<QFrame*>(QStringLiteral("Panel1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(window.rect().contains(panel->geometry()));
    int controls = 0;
    // geometry() is relative to the parent, so only direct children can be compared with the
    // panel's contentsRect().
    for (QWidget* control : panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        ++controls;
        EXPECT_TRUE(panel->contentsRect().contains(control->geometry()))
            << control->objectName().toStdString() << " at right edge " << control->geometry().right()
            << ", panel " << panel->contentsRect().right();
    }
    // The count keeps the loop from passing with nothing checked. Hidden controls are skipped, so
    // adding, removing or hiding one changes this number.
    EXPECT_EQ(controls, 25);  // the control panel's controls, "Гексатон" included
}

}  // namespace
}  // namespace rm9::app
