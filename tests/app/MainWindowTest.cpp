// The main window over the shared fake port: its layout and controls, the
// Y/dY range, the port's connection, errors shown from handlers, a noisy
// line and the state file at close.

#include "app/QtPrompts.h"
#include "app/Rm9Application.h"
#include "app/MainWindow.h"
#include "common/DisplayPace.h"
#include "channels/ChartView.h"
#include "common/Command.h"
#include "common/Errors.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/SerialLink.h"
#include "link/Port.h"
#include "sensorarray/IonStore.h"
#include "support/FakePort.h"
#include "support/FakePrompts.h"
#include "support/FileBytes.h"
#include "support/TestFiles.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

namespace rm9::app {
namespace {

using testing_support::FakePort;
using testing_support::FakePrompts;

// A measurement frame of 14 bytes. Bytes 4 to 7 with byte 3 as the first of the four (40 E0 00 00)
// are the big-endian float 7.0, byte 8 is the channel counted from zero, and 70 48 spells "pH".
// The last byte is the XOR of the thirteen before it, here E4, so a test that changes a byte must
// change the last one with it or the frame counts as damaged.
const QByteArray kPhFrame = QByteArray::fromHex("A50BD240E00000000070482020E4");

// Builds a real window over fakes. Tests put bytes in through ReceiveBytes or the fake port, move
// time by hand on clock_, and read the outcome from the widgets, the channels and the list of
// boxes in prompts_.
class MainWindowTest : public testing::Test {
protected:
    // Services() may be called here because window_ is the last member: the objects it refers to
    // are already built at that point.
    MainWindowTest()
        : table_(prompts_),
          window_(Services())
    {
        // The application gets the same fake as the window, so boxes from both land in one list.
        // The cast needs qApp to be an Rm9Application, which the test program has to create.
        static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts_);
    }
    // The application outlives the fixture, so its pointer is taken back before prompts_ is
    // destroyed.
    ~MainWindowTest() override { static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr); }

    // The chart's frames are paced on the test's clock: no test waits on real time.
    MainWindowServices Services()
    {
        MainWindowServices services{prompts_, clock_, port_, ports_, table_, store_, startDir_.path()};
        // The lambda reads clock_ through this at each call, so a test that advances the clock
        // also moves the display's frame time.
        services.frameClockMs = [this] { return clock_.MonotonicMs(); };
        return services;
    }

    // Looks a child up by object name and type. The check is EXPECT because ASSERT cannot be used
    // in a function that returns a value; a missing child is therefore reported and null is
    // returned, and a caller that goes on to use the pointer would crash.
    template <typename T>
    T* Find(const char* name) const
    {
        T* w = window_.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The order of these members matters. table_ is built from prompts_, and window_ holds on to
    // the services, so it comes last: built after them and destroyed before them.
    FakePrompts prompts_;
    ManualClock clock_;
    FakePort port_;
    link::ComPortMap ports_;
    table::MeasurementTable table_;
    sensorarray::IonStore store_;
    QTemporaryDir startDir_;
    MainWindow window_;
};

TEST_F(MainWindowTest, StartsAsLaidOut)
{
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("Ривомер-9"));
    EXPECT_EQ(window_.pos(), QPoint(10, 10));
    EXPECT_EQ(window_.size(), QSize(590, 442));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("RM-9"));
    EXPECT_EQ(window_.WorkDir(), QDir(startDir_.path()).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(Find<QComboBox>("ComboBox2")->currentText(), QStringLiteral("9600"));
    // The range is Y minus and plus dY. The edits start at 0 and 4000, which gives -4000 to 4000.
    EXPECT_EQ(window_.Chart().YRange().Minimum(), -4000);
    EXPECT_EQ(window_.Chart().YRange().Maximum(), 4000);
    for (int k = 1; k <= 8; ++k)
        EXPECT_FALSE(window_.Channels().SeriesOf(k).Active());
    EXPECT_EQ(window_.StatusPanelText(2), QString());
    // The window has not been shown, so isVisible() would be false for every child. isVisibleTo()
    // tells whether the button would appear along with the window.
    EXPECT_FALSE(Find<QPushButton>("Button1")->isVisibleTo(&window_));
    // The start folder is new and empty, so this also checks that starting without a state file
    // raises no box.
    EXPECT_TRUE(prompts_.boxes.isEmpty());
}

// One expected button. The row counts from 1, the texts are UTF-8, and an empty hint means that
// the button has none.
struct ControlCase {
    const char* name;
    int row;
    int left;
    const char* text;
    const char* hint;
};

TEST_F(MainWindowTest, ControlPanelPlacesCaptionsAndHints)
{
    const ControlCase cases[] = {
        {"BitBtn7", 1, 71, "Вкл", "Включение/Отключение COM порта"},
        {"BitBtn1", 1, 109, "Табл", "Вызов таблицы"},
        {"Button2", 1, 162, "Чтение", "Чтение графика из файла"},
        {"Button3", 1, 217, "Запись", "Запись графика в файл во внутреннем и текстовом форматах"},
        {"Button6", 1, 271, "Фильтр", "Фильтрация помеченных графиков"},
        {"Button7", 2, 71, "?", ""},
        {"Button18", 2, 109, "Очистка", "Очистка графика "},
        {"Button5", 2, 162, "Экспорт", "Вывод изображения графика в файл"},
        {"Button4", 2, 216, "Печать", "Печать графика на принтере"},
        {"Button9", 3, 71, "Файл", ""},
        {"Button8", 3, 109, "Старт", ""},
        {"Button1", 3, 405, "Гексатон", "Для проекта \"Гексатон\""},
    };
    // The top of each row in pixels, indexed by row - 1: Button8 in row 3 is expected at (109,
    // 53).
    const int tops[] = {3, 27, 53};
    for (const ControlCase& c : cases) {
        auto* b = Find<QPushButton>(c.name);
        // Ends the test at a missing button, before the lines below use the pointer.
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(b->pos(), QPoint(c.left, tops[c.row - 1])) << c.name;
        // Hints belong in the status bar, so the ordinary tooltip has to stay empty or both would
        // appear.
        EXPECT_EQ(b->toolTip(), QString()) << c.name;
        const QVariant hint = b->property("hint");
        // The property holds the hint behind a bar, as in "|Вызов таблицы"; the status panel shows
        // it without the bar. A property that was not set reads as an empty string, so a lone "|"
        // on a button without a hint would fail.
        EXPECT_EQ(hint.isValid() ? hint.toString() : QString(),
                  *c.hint ? QStringLiteral("|") + QString::fromUtf8(c.hint) : QString()) << c.name;
    }
    EXPECT_EQ(Find<QLineEdit>("Edit2")->text(), QStringLiteral("0"));
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), QStringLiteral("4000"));
    EXPECT_EQ(Find<QLabel>("StaticText24")->text(), QStringLiteral("123456"));
    EXPECT_EQ(Find<QLabel>("StaticText24")->size(), QSize(179, 42));
    EXPECT_EQ(Find<QSpinBox>("SpinEdit2")->value(), 1000000);
    EXPECT_EQ(Find<QSpinBox>("SpinEdit3")->value(), 1);
    EXPECT_EQ(Find<QSpinBox>("SpinEdit1")->maximum(), 10000);
}

TEST_F(MainWindowTest, HintLineFollowsTheMouse)
{
    // The window must be on the screen before simulated mouse moves can produce the enter and
    // leave events that the hint depends on.
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    auto hoverOver = [](QWidget* w) {
        QTest::mouseMove(w, w->rect().center());
        // The enter and leave events, then the hint, taken once they are handled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    hoverOver(Find<QPushButton>("Button4"));
    EXPECT_EQ(window_.StatusPanelText(2), QStringLiteral("Печать графика на принтере"));
    hoverOver(Find<QPushButton>("Button5"));
    EXPECT_EQ(window_.StatusPanelText(2), QStringLiteral("Вывод изображения графика в файл"));
    // The chart has no hint, so moving onto it must clear the panel and not leave the last
    // button's text behind.
    hoverOver(&window_.Chart());
    EXPECT_EQ(window_.StatusPanelText(2), QString());
}

TEST_F(MainWindowTest, AFrameReachesStatusBarReadoutAndItsChannel)
{
    // The channel is marked first, because an unmarked row shows its number and no value, as the
    // end of this test checks.
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    // Texts reach the screen at the next frame, due when the bytes come.
    clock_.AdvanceMs(DisplayPace::kLongestWaitMs + 10);
    window_.ReceiveBytes(kPhFrame);
    EXPECT_EQ(window_.StatusPanelText(0), QStringLiteral(" 7.000 pX"));
    // Channels count from 1 on the screen: the zero in byte 8 of the frame becomes "1".
    EXPECT_EQ(window_.StatusPanelText(1), QStringLiteral("1"));
    // The text has fifteen byte pairs for a frame of fourteen bytes; the closing 00 is not part of
    // kPhFrame, and the expected text keeps it and the trailing space.
    EXPECT_EQ(window_.StatusPanelText(3), QStringLiteral("A5 0B D2 40 E0 00 00 00 00 70 48 20 20 E4 00 "));
    EXPECT_EQ(Find<QLabel>("StaticText24")->text(), QStringLiteral(" 7.000 pX"));
    EXPECT_EQ(Find<QLabel>("StaticText5")->text(), QStringLiteral("pH  "));
    EXPECT_EQ(Find<QLabel>("StaticText2")->text(), QStringLiteral(" 7.000 pX"));
    // The same delivery also fills the measurement table, which the window shares with the
    // fixture.
    EXPECT_EQ(table_.Cell(2, 0), QStringLiteral("pH  "));

    Find<QCheckBox>("CheckBox1")->setChecked(false);
    // The clock has not moved since the last frame, so the changed texts would still be waiting;
    // FlushDisplay puts them out at once.
    window_.FlushDisplay();
    EXPECT_EQ(Find<QLabel>("StaticText5")->text(), QStringLiteral("1"));
    EXPECT_EQ(Find<QLabel>("StaticText2")->text(), QString());
}

TEST_F(MainWindowTest, RecordingPlotsAndCheckBoxesShowAndHideWithoutLosingPoints)
{
    auto* box = Find<QCheckBox>("CheckBox1");
    box->setChecked(true);
    QTest::mouseClick(Find<QPushButton>("Button8"), Qt::LeftButton);
    EXPECT_EQ(Find<QPushButton>("Button8")->text(), QStringLiteral("Стоп"));
    // Times in a series are seconds since the start of the run, so 1500 ms become x = 1.5 below.
    clock_.AdvanceMs(1500);
    // Two frames back to back in one delivery must give two points, not one.
    window_.ReceiveBytes(kPhFrame + kPhFrame);
    channels::Series& s = window_.Channels().SeriesOf(1);
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.X(0), 1.5);
    // Clearing the box makes the series inactive but keeps its two points, so marking it again
    // needs no new data.
    box->setChecked(false);
    EXPECT_FALSE(s.Active());
    EXPECT_EQ(s.Count(), 2);
    box->setChecked(true);
    EXPECT_TRUE(s.Active());
}

TEST_F(MainWindowTest, ConnectingLocksThePortListAndClearsTheGraphsDisconnectingUnlocksIt)
{
    // COM3's device on this system (/dev/ttyS2 on Linux, COM3 on Windows).
    const QString com3 = link::ComPortMap().DeviceFor(QStringLiteral("COM3"));
    // The fake port opens just the devices listed here, so COM3 is the one name that can succeed.
    port_.devices << com3;
    auto* combo = Find<QComboBox>("ComboBox1");
    auto* button = Find<QPushButton>("BitBtn7");
    // A point left in channel 3 as a witness: it must be gone once a connection succeeds.
    window_.Channels().SeriesOf(3).Append(1, 1);

    combo->setCurrentIndex(1);  // COM2: no such device
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Error Connect1 COM:")});
    EXPECT_EQ(button->text(), QStringLiteral("Вкл"));
    // A failed attempt must leave the list usable, or the user could not choose another port.
    EXPECT_TRUE(combo->isEnabled());

    combo->setEditText(QStringLiteral("COM9"));  // typed text that is no item
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(prompts_.boxes.size(), 2);

    combo->setCurrentIndex(2);  // COM3
    Find<QComboBox>("ComboBox2")->setCurrentIndex(3);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(port_.opened.last(), com3);
    EXPECT_EQ(port_.baud, 1200);
    EXPECT_EQ(button->text(), QStringLiteral("Откл"));
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_EQ(window_.Channels().SeriesOf(3).Count(), 0);  // the connection clears

    // The speed is changed while the port is open, and the new value has to reach it without
    // reconnecting: entry 3 gave 1200, entry 5 gives 300.
    Find<QComboBox>("ComboBox2")->setCurrentIndex(5);
    EXPECT_EQ(port_.baud, 300);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(port_.open);
    EXPECT_EQ(button->text(), QStringLiteral("Вкл"));
    EXPECT_TRUE(combo->isEnabled());
}

TEST_F(MainWindowTest, EnterInTheRangeEditsAppliesIt)
{
    auto* y = Find<QLineEdit>("Edit2");
    auto* dy = Find<QLineEdit>("Edit1");
    y->setText(QStringLiteral("100"));
    dy->setText(QStringLiteral("50"));
    // Enter in one edit applies both: 100 and 50 give 50 to 150. This test uses Return here and
    // the keypad's Enter further down, since Qt reports them as different keys.
    QTest::keyClick(dy, Qt::Key_Return);
    EXPECT_EQ(window_.Chart().YRange().Minimum(), 50);
    EXPECT_EQ(window_.Chart().YRange().Maximum(), 150);
    y->setText(QStringLiteral("x"));
    QTest::keyClick(y, Qt::Key_Enter);
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Ошибка ввода Y")});
    // The rejected text is replaced by the last good value, written with two decimals.
    EXPECT_EQ(y->text(), QStringLiteral("100.00"));
}

TEST_F(MainWindowTest, ARangeBeyondTheDoublesIsRefusedAndTheEditsStayUsable)
{
    auto* y = Find<QLineEdit>("Edit2");
    auto* dy = Find<QLineEdit>("Edit1");
    // Each number fits a double by itself, but their sum, 2e308, is above the largest one, about
    // 1.8e308. The edits therefore cannot be checked one at a time; the limits have to be checked
    // too.
    y->setText(QStringLiteral("1e308"));
    dy->setText(QStringLiteral("1e308"));
    QTest::keyClick(dy, Qt::Key_Return);
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Ошибка ввода dY")});
    EXPECT_EQ(dy->text(), QStringLiteral("4000.00"));
    EXPECT_EQ(window_.Chart().YRange().Minimum(), -4000);
    EXPECT_EQ(window_.Chart().YRange().Maximum(), 4000);

    // The written-back text is itself a good half-range.
    y->setText(QStringLiteral("10"));
    // The half-range is still the restored 4000.00, so Y = 10 gives -3990 to 4010. No second box
    // may appear, which shows that the written-back text parses.
    QTest::keyClick(dy, Qt::Key_Return);
    EXPECT_EQ(prompts_.boxes.size(), 1);
    EXPECT_EQ(window_.Chart().YRange().Minimum(), -3990);
    EXPECT_EQ(window_.Chart().YRange().Maximum(), 4010);
}

TEST_F(MainWindowTest, AGraphSaveIntoAMissingFolderShowsBothFileErrorsAlike)
{
    // The channel gets a point and a mark so that there is something to save.
    window_.Channels().SeriesOf(2).Append(1, 1);
    Find<QCheckBox>("CheckBox2")->setChecked(true);
    QTemporaryDir data;
    // Queued as the answer to the file dialog. The name has no extension; the save adds one per
    // format with the channel's number, giving run.g02 and run.c02.
    prompts_.fileAnswers.push_back(data.filePath(QStringLiteral("no/such/folder/run")));
    Find<QPushButton>("Button3")->click();

    // Two boxes mean that the second file was still tried after the first failed. ASSERT protects
    // the indexing below.
    ASSERT_EQ(prompts_.boxes.size(), 2) << prompts_.boxes.join('|').toStdString();
    for (const QString& box : prompts_.boxes) {
        EXPECT_TRUE(box.startsWith(QStringLiteral("RM-9: Ошибка записи файла"))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(QLatin1Char('.'))) << box.toStdString();
    }
    EXPECT_TRUE(prompts_.boxes[0].contains(QStringLiteral("run.g02")));
    EXPECT_TRUE(prompts_.boxes[1].contains(QStringLiteral("run.c02")));
}

TEST_F(MainWindowTest, AnErrorEscapingAHandlerIsShownWithAFullStopAndTheProgramGoesOn)
{
    // A command handler behind a button reports at its own edge...
    QPushButton button;
    int clicks = 0;
    // The button stands outside the window, so nothing of the main window's own handling helps
    // here; RunCommand alone has to stop the exception before it passes through Qt's signal code.
    QObject::connect(&button, &QPushButton::clicked, &button, [&clicks] {
        RunCommand([&clicks] {
            ++clicks;
            throw IoError(QStringLiteral("Диск полон"));
        });
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click shows that the first error left the handler working.
    EXPECT_EQ(clicks, 2);

    // ...and an exception that reaches the event loop is caught there.
    class Thrower final : public QObject {
    public:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw CommandError(QStringLiteral("Ошибка."));
            return QObject::event(e);
        }
    } thrower;
    // The event is posted, not sent, so that it is delivered from the event loop; the queue owns
    // it and deletes it.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    // "Диск полон" gains a full stop, while "Ошибка." already has one and does not get a second.
    EXPECT_EQ(prompts_.boxes, (QStringList{QStringLiteral("RM-9: Диск полон."), QStringLiteral("RM-9: Диск полон."),
                                           QStringLiteral("RM-9: Ошибка.")}));
}

TEST_F(MainWindowTest, AFailedAutomaticSaveIsShownAndTheRestOfTheDeliveryIsStillDecoded)
{
    QTemporaryDir data;
    // Button9 takes this path as the file for the automatic save; its folder does not exist, so
    // the save at the end of the run must fail.
    prompts_.fileAnswers.push_back(data.filePath(QStringLiteral("no/such/folder/run.g01")));
    Find<QPushButton>("Button9")->click();
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    window_.Run().SetRunLength(1);
    Find<QPushButton>("Button8")->click();
    clock_.SetMs(500);
    window_.ReceiveBytes(kPhFrame);
    clock_.SetMs(1000);
    QByteArray second = kPhFrame;
    // Setting byte 8 from 0 to 1 flips one bit, so the XOR in the last byte changes by the same
    // bit, from E4 to E5, and the frame stays valid.
    second[8] = 1;                                          // channel 2
    second[13] = static_cast<char>(second[13] ^ 1);
    // At 1000 ms the run of one second is over, so the failure happens in the middle of a
    // delivery, with the second frame still waiting behind it.
    window_.ReceiveBytes(kPhFrame + second);    // the first ends the run and fails to save
    ASSERT_FALSE(prompts_.boxes.isEmpty());
    EXPECT_TRUE(prompts_.boxes.last().startsWith(QStringLiteral("RM-9: Ошибка записи файла"))) << prompts_.boxes.join('|').toStdString();
    EXPECT_EQ(window_.StatusPanelText(1), QStringLiteral("2"));  // the frame after it was decoded
}

TEST_F(MainWindowTest, ANoisyLineShowsOneBoxAtATimeCountsTheRestAndLeavesTheUserInControl)
{
    port_.devices << link::ComPortMap().DeviceFor(QStringLiteral("COM1"));
    auto* connect = Find<QPushButton>("BitBtn7");
    QTest::mouseClick(connect, Qt::LeftButton);
    ASSERT_EQ(connect->text(), QStringLiteral("Откл"));
    Find<QCheckBox>("CheckBox1")->setChecked(true);
    Find<QPushButton>("Button8")->click();  // record, so every good frame leaves a point

    QByteArray bad = kPhFrame;
    // Flips a bit of the value without adjusting the last byte, so the frame fails its check.
    bad[5] = static_cast<char>(bad[5] ^ 0x40);
    float next = 1;
    // Makes the given number of good frames, each followed by 20 damaged ones. The values run on
    // from one call to the next, so a lost or reordered frame shows up in the series.
    const auto noise = [&](int goods) {
        QByteArray bytes;
        for (int g = 0; g < goods; ++g)
            bytes += link::EncodeMeasurementFrame(0, next++, 0, "pH") + bad.repeated(20);
        return bytes;
    };
    const auto drain = [&] {
        // Polls until the port and the link's queue are both empty. The limit on rounds turns a
        // link that stops making progress into failed checks, not a hanging test.
        for (int i = 0; i < 10000 && (!port_.incoming.isEmpty() || window_.Link().QueuedBytes() > 0); ++i)
            window_.Link().Poll();
    };
    // The first box is read for ten seconds while the line keeps failing.
    bool read = false;
    // Runs while a box is up, as if the user were still reading it. The flag limits this to the
    // first box; otherwise each further box would add more noise and the test would feed itself.
    prompts_.onBox = [&] {
        if (std::exchange(read, true))
            return;
        clock_.AdvanceMs(10000);
        port_.incoming += noise(30);
        // Reads the port from inside the box, while the outer poll has not returned. The new bytes
        // must queue behind those already waiting, which the order of the points checks later.
        window_.Link().ReadPort();
    };
    port_.incoming = noise(30);
    drain();
    prompts_.onBox = {};
    // 1200 damaged frames from the two batches, and still one box.
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Error CRC")});
    const channels::Series& s = window_.Channels().SeriesOf(1);
    // 30 good frames from before the box and 30 that arrived during it.
    ASSERT_EQ(s.Count(), 60);
    for (int i = 0; i < s.Count(); ++i)
        ASSERT_EQ(s.Y(i), i + 1.0) << i;  // every good frame, in order

    // Noise goes on: for two seconds after the box no new one stands between
    // the user and "Откл" or the window's close.
    clock_.AdvanceMs(1900);
    port_.incoming = noise(5);
    drain();
    EXPECT_EQ(prompts_.boxes.size(), 1);
    // The status bar makes up its tip when the tooltip event arrives, so the event is sent
    // directly and no real hovering is needed. The counts cover the whole connection: 30 + 30 + 5
    // good frames with 20 damaged ones each make 1300.
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(Find<QWidget>("StatusBar1"), &tip);
    EXPECT_EQ(Find<QWidget>("StatusBar1")->toolTip(),
              QStringLiteral("С подключения:\nError CRC: 1300\nНеизвестная команда: 0\n"
                             "Короткий кадр измерения: 0"));
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_EQ(connect->text(), QStringLiteral("Вкл"));
    EXPECT_TRUE(window_.close());
    EXPECT_EQ(prompts_.boxes.size(), 1);
}

TEST_F(MainWindowTest, ClosingSavesTheStateFileInTheStartFolderWhereverTheCurrentFolderMoved)
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // The current folder moves after the window was built, so a path worked out relative to it at
    // close would end up in the wrong place.
    QDir::setCurrent(elsewhere.path());
    window_.close();
    // Put back before the temporary folder is removed, as a current folder may not be removable,
    // and later tests would start in a folder that is gone.
    QDir::setCurrent(before);
    QFile file(startDir_.filePath(QStringLiteral("ion_c.dsk")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 144);
    EXPECT_FALSE(QFile::exists(QDir(elsewhere.path()).filePath(QStringLiteral("ion_c.dsk"))));
}

TEST_F(MainWindowTest, AStateFileThatCannotBeSavedIsShownAndTheWindowClosesAnyway)
{
    // A read-only file: refused whoever runs the test.
    const QString path = startDir_.filePath(QStringLiteral("ion_c.dsk"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(144, '\x11'));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The window is shown first so that its being invisible after close() means something.
    window_.show();
    window_.close();
    EXPECT_FALSE(window_.isVisible());
    EXPECT_EQ(prompts_.boxes, QStringList{QStringLiteral("Error: Ошибка записи файла %1: %2")
                                              .arg(QDir::toNativeSeparators(QDir(startDir_.path()).absoluteFilePath(QStringLiteral("ion_c.dsk"))),
                                                   testing_support::ReadOnlyText())});
    // The failed save must leave the old file as it was, byte for byte.
    EXPECT_EQ(testing_support::ReadAll(path), QByteArray(144, '\x11'));
}

}  // namespace
}  // namespace rm9::app
