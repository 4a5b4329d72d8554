// What watches over a long run in the main window: sleep held off while a
// run records on an open port, the disk-space warning, and a clean
// reconnection after the device was lost.

#include "app/MainWindow.h"
#include "app/Rm9Application.h"
#include "app/SleepGuard.h"
#include "channels/ChannelPanel.h"
#include "journal/Journal.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/Port.h"
#include "link/SerialLink.h"
#include "sensorarray/IonStore.h"
#include "support/FakePort.h"
#include "support/FakePrompts.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace rm9::app {
namespace {

using testing_support::FakePort;
using testing_support::FakePrompts;

class CountingInhibitor final : public SleepInhibitor {
public:
    bool Inhibit() override
    {
        ++inhibits;
        held = true;
        return true;
    }
    void Release() override { held = false; }
    bool held = false;
    int inhibits = 0;
};

QByteArray Frame(int channel, float value)
{
    return link::EncodeMeasurementFrame(quint8(channel - 1), value, 3, "NO3");
}

class RunWatchTest : public testing::Test {
protected:
    RunWatchTest()
    {
        static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts_);
        port_.devices = {link::ComPortMap().DeviceFor(QStringLiteral("COM1"))};  // only COM1 has a device
    }
    ~RunWatchTest() override { static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr); }

    void Click(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
    template <typename T>
    T* Find(const char* name) const
    {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Make(journal::Journal* journal = nullptr)
    {
        window_ = std::make_unique<MainWindow>(MainWindowServices{
            prompts_, clock_, port_, ports_, table_, store_, startDir_.path(), false, journal,
            [this](const QString& folder) {
                const auto it = free_.find(folder);
                return it == free_.end() ? acquisition::VolumeSpace{"big", qint64(1) << 50} : it->second;
            },
            &inhibitor_});
    }

    FakePrompts prompts_;
    ManualClock clock_;
    FakePort port_;  // its device can be lost and come back
    link::ComPortMap ports_;
    table::MeasurementTable table_{prompts_};
    sensorarray::IonStore store_;
    QTemporaryDir startDir_;
    CountingInhibitor inhibitor_;
    std::map<QString, acquisition::VolumeSpace> free_;
    QTemporaryDir journalDir_;
    std::unique_ptr<journal::Journal> journal_;  // outlives the window
    std::unique_ptr<MainWindow> window_;
};

TEST_F(RunWatchTest, SleepIsHeldOffWhileARunRecordsOnAnOpenPortAndLetGoWhenEitherEnds)
{
    Make();
    Click("Button8");  // a run with the port closed takes no measurements
    EXPECT_FALSE(inhibitor_.held);
    Click("BitBtn7");  // "Вкл"
    EXPECT_TRUE(inhibitor_.held);
    Click("Button8");  // "Стоп"
    EXPECT_FALSE(inhibitor_.held);
    Click("Button8");
    EXPECT_TRUE(inhibitor_.held);
    Click("BitBtn7");  // "Откл"
    EXPECT_FALSE(inhibitor_.held);
    Click("BitBtn7");
    EXPECT_TRUE(inhibitor_.held);
    EXPECT_EQ(inhibitor_.inhibits, 3);

    // The end of the run's time.
    Find<QSpinBox>("SpinEdit2")->setValue(5);
    clock_.AdvanceMs(6000);
    port_.incoming = Frame(1, 7.0f);
    window_->Link().Poll();
    EXPECT_FALSE(window_->State().recording);
    EXPECT_FALSE(inhibitor_.held);

    // The window closed during a run.
    Find<QSpinBox>("SpinEdit2")->setValue(1000);
    Click("BitBtn7");
    Click("BitBtn7");  // a new connection clears: the time counts anew
    Click("Button8");
    ASSERT_TRUE(inhibitor_.held);
    window_->close();
    EXPECT_FALSE(inhibitor_.held);
}

TEST_F(RunWatchTest, SleepIsLetGoWhenTheWindowGoesDuringARun)
{
    Make();
    Click("BitBtn7");
    Click("Button8");
    ASSERT_TRUE(inhibitor_.held);
    window_.reset();
    EXPECT_FALSE(inhibitor_.held);
}

// The armed files will not fit on their volume; the journal's has room. The
// user is told once, after the click has returned, and the run records on.
TEST_F(RunWatchTest, ARunWhoseFilesWillNotFitIsToldOnceWithTheFiguresAndRecordsOn)
{
    QTemporaryDir dataDir;
    QString error;
    journal_ = journal::Journal::Create(journalDir_.path(), clock_, &error);
    ASSERT_TRUE(journal_) << error.toStdString();
    Make(journal_.get());
    const QString dataFolder = QFileInfo(dataDir.path()).absoluteFilePath();
    free_[dataFolder] = {"data", 0};
    free_[QFileInfo(journal_->Path()).absolutePath()] = {"local", 374028};  // the journal's rest, exactly
    window_->Channels().SetMarked(1, true);
    window_->Channels().SetMarked(2, true);
    prompts_.fileAnswers.push_back(dataDir.filePath("run1.g01"));
    Click("Button9");  // "Файл"
    Find<QSpinBox>("SpinEdit2")->setValue(1000);
    Click("BitBtn7");
    Click("Button8");
    EXPECT_TRUE(prompts_.boxes.isEmpty());  // not inside the click
    QCoreApplication::processEvents();

    // 1000 s at 9600 baud: 62 338 points, in two binary files of 16 B a point
    // and two text files of at most 26 B a point: 2 618 204 B.
    ASSERT_EQ(prompts_.boxes.size(), 1);
    EXPECT_EQ(prompts_.boxes[0], QStringLiteral("Error: Места на диске может не хватить до конца записи:\n")
                                     + QDir::toNativeSeparators(dataFolder)
                                     + QStringLiteral(": нужно до 3 МБ, свободно 0 МБ.\nЗапись продолжается. "
                                                      "Освободите место на диске или остановите запись раньше."));
    EXPECT_TRUE(window_->State().recording);
    port_.incoming = Frame(1, 7.0f);
    window_->Link().Poll();
    EXPECT_EQ(window_->Channels().SeriesOf(1).Count(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts_.boxes.size(), 1);
}

// A frame cut by the device's loss is dropped: no "Error CRC", and the first
// frames after its return reach their channels.
TEST_F(RunWatchTest, AfterTheDeviceCameBackAFrameCutByItsLossIsDroppedQuietly)
{
    Make();
    for (int k = 1; k <= 3; ++k)
        window_->Channels().SetMarked(k, true);
    Click("BitBtn7");
    Click("Button8");
    port_.incoming = Frame(1, 1.0f) + Frame(2, 2.0f).left(7);
    window_->Link().Poll();
    port_.lost = true;
    window_->Link().Poll();
    ASSERT_TRUE(window_->Link().WaitingForDevice());
    for (int i = 0; i < link::SerialLink::kPollsPerRetry && !port_.open; ++i)
        window_->Link().Poll();
    ASSERT_TRUE(port_.open);
    port_.incoming = Frame(2, 2.5f) + Frame(3, 3.0f);
    window_->Link().Poll();

    EXPECT_EQ(prompts_.boxes, QStringList());
    EXPECT_EQ(window_->Decoder().Notices().Count(link::FrameErrorNotices::Kind::BadCheck), 0);
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(window_->Channels().SeriesOf(k).Count(), 1) << "channel " << k;
    EXPECT_EQ(window_->Channels().SeriesOf(2).Y(0), 2.5);
}

}  // namespace
}  // namespace rm9::app
