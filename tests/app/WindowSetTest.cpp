// The window set: the seven windows in order, the table and the about box
// from the main window, the automatic save and the state file at start.

#include "about/AboutBox.h"
#include "app/Rm9Application.h"
#include "app/WindowSet.h"
#include "app/MainWindow.h"
#include "channels/Series.h"
#include "files/GraphFiles.h"
#include "link/ComPorts.h"
#include "link/Port.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "support/TestFiles.h"
#include "table/MeasurementTable.h"
#include "app/WindowSetFixture.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <bit>

namespace rm9::app {
namespace {

class WindowSetTest : public WindowSetFixture {
protected:
    WindowSetTest() : WindowSetFixture(false) {}
};

TEST_F(WindowSetTest, SevenWindowsInOrderAllButTheMainOneHidden)
{
    const QStringList captions{QStringLiteral("Ривомер-9"), QStringLiteral("Разработчики"),
                               QStringLiteral("О программе"), QStringLiteral("Таблица"),
                               QStringLiteral("Гексатон"), QStringLiteral("Отчет N2"), QString()};
    // The order matters beyond this test: the tests below take the about box as Windows()[2] and
    // the table as Windows()[3]. The seventh window has an empty caption.
    const QList<QWidget*> windows = windows_.Windows();
    ASSERT_EQ(windows.size(), 7);
    windows_.MainWindow().show();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(windows[i]->windowTitle(), captions[i]) << i;
        EXPECT_EQ(windows[i]->isVisible(), i == 0) << i;
    }
}

TEST_F(WindowSetTest, TableButtonPlacesTheTableBesideTheMainWindowEveryPress)
{
    MainWindow& mainWindow = windows_.MainWindow();
    mainWindow.show();
    QWidget* table = windows_.Windows()[3];
    mainWindow.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft() + QPoint(108, 82));
    // A button that only showed the table again would bring it back at (400, 300); the second
    // press must place it anew at the offset (108, 82) from the main window's frame.
    table->move(400, 300);
    table->close();
    EXPECT_FALSE(table->isVisible());  // closing only hides
    mainWindow.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    EXPECT_EQ(table->frameGeometry().topLeft(), mainWindow.frameGeometry().topLeft() + QPoint(108, 82));
}

TEST_F(WindowSetTest, QuestionMarkShowsTheAboutBoxModally)
{
    QWidget* seen = nullptr;
    // click() does not return while the modal box is open, so this check is queued first and runs
    // inside the box's own event loop. Closing the box there lets click() return; if no modal
    // window is active, `seen` stays null and the comparison fails.
    QTimer::singleShot(0, [&] {
        seen = QApplication::activeModalWidget();
        if (seen)
            seen->close();
    });
    windows_.MainWindow().findChild<QPushButton*>(QStringLiteral("Button7"))->click();
    EXPECT_EQ(seen, windows_.Windows()[2]);
}

TEST_F(WindowSetTest, AutomaticSaveWritesTheMarkedChannelsBesideTheChosenFile)
{
    MainWindow& mainWindow = windows_.MainWindow();
    QTemporaryDir data;
    // The file prompt behind Button9 takes its answer from this list, so the answer must be queued
    // before the click.
    prompts_.fileAnswers.push_back(data.filePath(QStringLiteral("run1.g01")));
    mainWindow.findChild<QPushButton*>(QStringLiteral("Button9"))->click();
    EXPECT_EQ(mainWindow.findChild<QLabel*>(QStringLiteral("StaticText6"))->text(), QStringLiteral("run1.g01"));
    mainWindow.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    mainWindow.findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->setChecked(true);
    // The rounds below come at 0, 1000 and 2000 ms; the last one reaches the run length of 2,
    // which ends the run and saves without another click.
    mainWindow.Run().SetRunLength(2);
    mainWindow.findChild<QPushButton*>(QStringLiteral("Button8"))->click();
    const QByteArray ch1 = QByteArray::fromHex("A50BD240E00000000070482020E4");
    QByteArray ch3 = ch1;
    ch3[8] = 2;
    // Byte 8 changes from 0 to 2 and the last byte flips the same bit (E4 to E6), so the XOR over
    // all 14 bytes stays what it is in ch1.
    ch3[13] = static_cast<char>(ch3[13] ^ 2);
    for (int second = 0; second <= 2; ++second) {
        clock_.SetMs(second * 1000);
        mainWindow.ReceiveBytes(ch1 + ch3);
    }
    EXPECT_TRUE(prompts_.boxes.isEmpty()) << prompts_.boxes.join('|').toStdString();
    for (const char* name : {"run1.g01", "run1.c01", "run1.g03", "run1.c03"})
        EXPECT_TRUE(QFile::exists(data.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_FALSE(QFile::exists(data.filePath(QStringLiteral("run1.all"))));
    // 4 bytes and two records of 16, 36 in all, although three rounds were received.
    EXPECT_EQ(QFileInfo(data.filePath(QStringLiteral("run1.g03"))).size(), 4 + 16 * 2);
    EXPECT_EQ(mainWindow.findChild<QLabel*>(QStringLiteral("StaticText6"))->text(), QString());
    EXPECT_EQ(mainWindow.findChild<QPushButton*>(QStringLiteral("Button8"))->text(), QStringLiteral("Старт"));

    // The saved channel loads back into the same channel, bit for bit.
    const std::vector<channels::Point> saved = mainWindow.Channels().SeriesOf(3).Points();
    // `saved` is a copy, so it outlasts Clear(). Channel 3 is then unmarked too, so that the mark
    // found after LoadFile() must come from the load.
    mainWindow.Run().Clear();
    mainWindow.findChild<QCheckBox*>(QStringLiteral("CheckBox3"))->setChecked(false);
    mainWindow.GraphFiles().LoadFile(data.filePath(QStringLiteral("run1.g03")));
    EXPECT_TRUE(mainWindow.Channels().IsMarked(3));
    const std::vector<channels::Point> loaded = mainWindow.Channels().SeriesOf(3).Points();
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        // Comparing the bits is stricter than ==, which takes 0.0 and -0.0 as equal.
        EXPECT_EQ(std::bit_cast<quint64>(loaded[i].x), std::bit_cast<quint64>(saved[i].x));
        EXPECT_EQ(std::bit_cast<quint64>(loaded[i].y), std::bit_cast<quint64>(saved[i].y));
    }
}

TEST_F(WindowSetTest, AStateFileLeftFromAnEarlierRunIsLoadedAtStart)
{
    QTemporaryDir start;
    QByteArray bytes(144, '\0');
    // A single nonzero byte is enough to tell a loaded state from a fresh store, whose 144 bytes
    // are all zero in the next test.
    bytes[0] = static_cast<char>(0x81);  // Ek1[0] = 1.0
    QFile file(QDir(start.path()).filePath(QStringLiteral("ion_c.dsk")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The state is loaded during construction, and the fixture's own set was already built over
    // another folder, so a second set is needed to read this file.
    WindowSet second(prompts_, clock_, port_, ports_, {start.path(), false});
    EXPECT_EQ(second.IonStore().StateBytes(), bytes);
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

TEST_F(WindowSetTest, AFifoNamedLikeTheStateFileDoesNotHoldUpTheStart)
{
    QTemporaryDir start;
    const QString path = QDir(start.path()).filePath(QStringLiteral("ion_c.dsk"));
    const testing_support::BlockedFile blocked(path);  // a FIFO, or a file another program holds
    ASSERT_TRUE(blocked.Ready());
    WindowSet second(prompts_, clock_, port_, ports_, {start.path(), false});  // an ordinary open waits here
    // The start passes over the file without a message and keeps the fresh state of 144 zero
    // bytes.
    EXPECT_EQ(second.IonStore().StateBytes(), QByteArray(144, '\0'));
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

}  // namespace
}  // namespace rm9::app
