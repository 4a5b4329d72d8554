// The texts of the dispatch as the window keeps them (formatted only when a
// frame or a reader needs them) against the same frames formatted at once,
// frame by frame; the dispatch road without a heap allocation per frame; and
// the window caption's pace while a run records.
#include "AllocationCount.h"
#include "app/DeferredTexts.h"
#include "app/MainWindow.h"
#include "app/Rm9Application.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/Dispatcher.h"
#include "acquisition/RecordingRun.h"
#include "common/LocaleText.h"
#include "channels/ChannelPanel.h"
#include "journal/Journal.h"
#include "link/ComPorts.h"
#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "sensorarray/IonStore.h"
#include "support/FakePort.h"
#include "support/FakePrompts.h"
#include "support/ManualClock.h"
#include "support/ManualIntervalTimer.h"
#include "table/MeasurementTable.h"

#include <QLabel>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace rm9::app {
namespace {

using testing_support::FakePort;
using testing_support::FakePrompts;

// Status panels that keep each text as given, formatted at once.
class EagerPanels final : public StatusPanels, public acquisition::ReadingDisplay {
public:
    void SetPanelText(int panel, const QString& text) override { panels[panel] = text; }
    void ShowReading(const QString& text) override
    {
        panels[0] = text;
        bigReadout = text;
    }
    std::map<int, QString> panels;
    QString bigReadout;
};

// The window's road, and beside it the same frames through a decoder and a
// dispatch whose every text is formatted when the frame is dispatched.
class DispatchTextsTest : public testing::Test {
protected:
    DispatchTextsTest()
        : table_(prompts_), referenceTable_(referencePrompts_), window_(Services()),
          referenceDispatcher_(referenceState_, referencePanels_, referenceChannels_, referenceTable_,
                               referenceTimer_, clock_, {}, SystemDecimalSeparator()),
          referenceDecoder_(referencePanels_, referencePrompts_, clock_,
                            [this](const Measurement& m) { referenceDispatcher_.Dispatch(m); })
    {
        static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts_);
        referenceState_.intervalGateOpen = window_.State().intervalGateOpen;
        referenceState_.timeOriginMs = window_.State().timeOriginMs;
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            referenceChannels_.SetNumberLabel(k, window_.Channels().NumberLabel(k));
            referenceChannels_.SetReadout(k, window_.Channels().Readout(k));
        }
        for (int panel : {0, 1, 3})
            referencePanels_.panels[panel] = window_.StatusPanelText(panel);
        referencePanels_.bigReadout = Label("StaticText24");
    }
    ~DispatchTextsTest() override { static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr); }

    MainWindowServices Services()
    {
        MainWindowServices services{prompts_, clock_, port_, ports_, table_, store_, startDir_.path()};
        services.frameClockMs = [this] { return clock_.MonotonicMs(); };
        return services;
    }

    QString Label(const char* name) const
    {
        const QLabel* label = window_.findChild<QLabel*>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }

    void Mark(int k, bool marked)
    {
        window_.Channels().SetMarked(k, marked);
        referenceChannels_.SetMarked(k, marked);
    }

    void Feed(const QByteArray& bytes)
    {
        window_.ReceiveBytes(bytes);
        referenceDecoder_.Feed(bytes);
    }

    // What a reader sees at once, and after the frame what the screen shows.
    void ExpectSameTexts(bool afterFrame, const std::string& step)
    {
        SCOPED_TRACE(step);
        for (int panel : {0, 1, 3})
            EXPECT_EQ(window_.StatusPanelText(panel), referencePanels_.panels[panel]) << "panel " << panel;
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            EXPECT_EQ(window_.Channels().NumberLabel(k), referenceChannels_.NumberLabel(k)) << "label " << k;
            EXPECT_EQ(window_.Channels().Readout(k), referenceChannels_.Readout(k)) << "readout " << k;
        }
        for (int row = 0; row < table::MeasurementTable::RowCount; ++row) {
            for (int column = 0; column < table::MeasurementTable::ColumnCount; ++column)
                EXPECT_EQ(table_.Cell(column, row), referenceTable_.Cell(column, row)) << column << "," << row;
        }
        if (!afterFrame)
            return;
        window_.FlushDisplay();
        static const char* const kReadouts[] = {"StaticText2",  "StaticText14", "StaticText15", "StaticText16",
                                                "StaticText17", "StaticText18", "StaticText19", "StaticText20"};
        static const char* const kLabels[] = {"StaticText5",  "StaticText7",  "StaticText8",  "StaticText9",
                                              "StaticText10", "StaticText11", "StaticText12", "StaticText13"};
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            EXPECT_EQ(Label(kReadouts[k - 1]), referenceChannels_.Readout(k)) << "shown readout " << k;
            EXPECT_EQ(Label(kLabels[k - 1]), referenceChannels_.NumberLabel(k)) << "shown label " << k;
        }
        EXPECT_EQ(Label("StaticText24"), referencePanels_.bigReadout);
        for (int panel : {0, 1, 3})
            EXPECT_EQ(Label(QStringLiteral("Panel%1").arg(panel).toLatin1().constData()),
                      referencePanels_.panels[panel]) << "shown panel " << panel;
    }

    FakePrompts prompts_;
    FakePrompts referencePrompts_;
    ManualClock clock_;
    FakePort port_;
    link::ComPortMap ports_;
    table::MeasurementTable table_;
    table::MeasurementTable referenceTable_;
    sensorarray::IonStore store_;
    QTemporaryDir startDir_;
    MainWindow window_;

    acquisition::AcquisitionState referenceState_;
    EagerPanels referencePanels_;
    channels::MemoryChannelPanel referenceChannels_;
    acquisition::ManualIntervalTimer referenceTimer_;
    acquisition::Dispatcher referenceDispatcher_;
    link::FrameDecoder referenceDecoder_;
};

QByteArray Frame(quint8 channel, float value, quint8 unit = 0, QByteArrayView name = "pH")
{
    return link::EncodeMeasurementFrame(channel, value, unit, name);
}

TEST_F(DispatchTextsTest, KeptTextsEqualTheTextsFormattedFrameByFrame)
{
    Mark(1, true);
    Mark(2, true);
    Mark(4, true);
    QByteArray badCheck = Frame(1, 2.5f);
    badCheck[13] = char(badCheck[13] ^ 0x01);
    const QByteArray unknownCommand = link::EncodeMeasurementFrame(2, 1.0f, 0, "pH", 0xC1);
    const QByteArray shortMeasurement = link::EncodeFrame(0xD2, QByteArray("\x01\x02\x03", 3));
    struct Step {
        const char* what;
        QByteArray bytes;
        bool afterFrame;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Step> steps = {
        {"channel 1", Frame(0, 7.0f), true},
        {"channel 2, other unit and name, no frame between", Frame(1, -0.0004f, 3, "Na\xC0") + Frame(1, 12.3456f, 3, "Na\xC0"), false},
        {"a frame of a channel not marked", Frame(2, 99.0f, 1, "K"), true},
        {"channel byte beyond the eight", Frame(9, 5.0f, 2, "Cl"), true},
        {"a bad check byte", badCheck, true},
        {"an unknown command", unknownCommand, false},
        {"a measurement frame too short", shortMeasurement, true},
        {"values that are not finite and huge", Frame(3, nan) + Frame(3, -inf) + Frame(0, 12345678.0f), true},
        {"a name cut by a zero byte", Frame(0, 1.0f, 0, QByteArrayView("A\0BC", 4)), true},
        {"the same value again", Frame(0, 1.0f, 0, QByteArrayView("A\0BC", 4)), true},
    };
    for (const Step& step : steps) {
        Feed(step.bytes);
        ExpectSameTexts(step.afterFrame, step.what);
    }

    // The interval gate closes on the second channel-1 frame within the interval.
    window_.Dispatch().SetIntervalSeconds(5);
    referenceDispatcher_.SetIntervalSeconds(5);
    Feed(Frame(0, 3.25f));
    Feed(Frame(0, 4.5f) + Frame(1, 8.75f, 3, "Na"));
    ASSERT_FALSE(window_.State().intervalGateOpen);
    ExpectSameTexts(true, "gate closed");
    window_.OnIntervalTimeout();
    referenceDispatcher_.OnIntervalTimeout();
    Feed(Frame(1, 9.0f, 3, "Na"));
    ExpectSameTexts(true, "gate open again");
    window_.Dispatch().SetIntervalSeconds(0);
    referenceDispatcher_.SetIntervalSeconds(0);

    // A table row captured: time and reading cells, then the row counted.
    table_.Start();
    referenceTable_.Start();
    clock_.AdvanceMs(1500);
    Feed(Frame(0, 6.5f) + Frame(1, 0.125f, 3, "Na") + Frame(3, 2.0f, 5, "Ca"));
    ExpectSameTexts(true, "row captured");
    Mark(4, false);  // the label goes back to the digit, the readout empties
    Feed(Frame(0, 6.75f));
    ExpectSameTexts(false, "row captured, a channel unmarked");
    table_.Stop();
    referenceTable_.Stop();
    Feed(Frame(0, 6.0f) + Frame(1, 0.5f, 3, "Na"));
    ExpectSameTexts(true, "row counted");
    EXPECT_EQ(prompts_.boxes, referencePrompts_.boxes);  // the same error boxes
}

// Marked channels recording into the journal: decoding, dispatch, the texts
// kept, the points appended and journalled make no allocation per frame (the
// stores' blocks and the journal's buffer grow now and then). While a table
// row is captured, the clock's date and time (QDateTime) still allocate.
TEST(DispatchAllocationTest, FramesOfARecordingRunAllocateNothingEach)
{
    if (!testing_support::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted only in the sanitizer build, whose allocator has hooks";
    FakePrompts prompts;
    static_cast<Rm9Application*>(qApp)->SetPrompts(&prompts);
    ManualClock clock;
    FakePort port;
    link::ComPortMap ports;
    table::MeasurementTable table(prompts);
    sensorarray::IonStore store;
    QTemporaryDir dir;
    QString error;
    const std::unique_ptr<journal::Journal> journal = journal::Journal::Create(dir.filePath("j"), clock, &error);
    ASSERT_TRUE(journal) << error.toStdString();
    MainWindowServices services{prompts, clock, port, ports, table, store, dir.path()};
    services.journal = journal.get();
    services.frameClockMs = [&clock] { return clock.MonotonicMs(); };
    {
        MainWindow window(services);
        for (int k = 1; k <= channels::kChannelCount; ++k)
            window.Channels().SetMarked(k, true);
        window.StartStopRun();
        ASSERT_TRUE(window.State().recording);

        QByteArray bytes;
        for (int i = 0; i < 4000; ++i)
            bytes += Frame(static_cast<quint8>(i % 8), 1.0f + float(i) * 0.001f, 1, "pH");
        auto feed = [&] {
            // In deliveries as the link makes them; flat out about 1,000 frames
            // come in a millisecond, and each new millisecond moves the
            // countdown, whose texts are made again then (not per frame).
            for (qsizetype at = 0; at < bytes.size(); at += 2048) {
                window.ReceiveBytes(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(2048, bytes.size() - at)));
                if ((at / 2048) % 7 == 6)
                    clock.AdvanceMs(1);
            }
        };
        feed();  // the texts and the stores are made
        const qint64 frames = 5 * 4000;
        auto allocationsPerFrame = [&](const char* what) {
            testing_support::AllocationCount count;
            for (int round = 0; round < 5; ++round)
                feed();
            const double perFrame = double(count.Count()) / double(frames);
            std::printf("[ figures ] %s: %zu allocations in %lld frames: %.4f per frame\n", what, count.Count(),
                        frames, perFrame);
            return perFrame;
        };
        // The display frames and the countdown's new texts (once a 10 ms)
        // allocate; a frame's own dispatch must not: once a frame is 1.0.
        EXPECT_LT(allocationsPerFrame("recording"), 0.05);
        EXPECT_EQ(window.Channels().SeriesOf(8).Count(), 6 * 500);
        // A table row captured: its cells are set at every frame too.
        table.Start();
        ASSERT_TRUE(table.RowCapture());
        feed();  // the row's cells are made
        EXPECT_LT(allocationsPerFrame("recording, a table row captured"), 0.05);
        table.Stop();
        EXPECT_EQ(prompts.boxes, QStringList());
        window.FlushDisplay();
        const QString last = rm9::ReadingText(1.0f + 3999 * 0.001f, 1, SystemDecimalSeparator());
        EXPECT_EQ(window.StatusPanelText(0), last);
    }
    static_cast<Rm9Application*>(qApp)->SetPrompts(nullptr);
}

// The caption of a run's countdown reaches the window at most every pace, at
// least four times a second, always the latest text; any other caption goes
// at once; a caption equal to the one shown is never set again.
TEST(DeferredTextsTest, CountdownCaptionFollowsAtItsPaceAndAlwaysTheLatest)
{
    ManualClock clock;
    QStringList set;
    int frameRequests = 0;
    DeferredTexts texts(clock, [&](const QString& caption) { set << caption; }, [&] { ++frameRequests; });
    auto countdown = [](int hundredths) { return QStringLiteral("РИВОМЕР-9 (%1)").arg(hundredths); };

    texts.SetCaption(countdown(100000), true);
    ASSERT_EQ(set, QStringList{countdown(100000)});
    std::vector<qint64> shownAt{0};
    // A new countdown text every 10 ms (the same text three times in a row
    // now and then), a display frame every 17 ms, for 3 s.
    int latest = 100000;
    for (qint64 ms = 1; ms <= 3000; ++ms) {
        clock.SetMs(ms);
        const qsizetype before = set.size();
        if (ms % 10 == 0)
            texts.SetCaption(countdown(ms % 300 < 30 ? latest : --latest), true);
        if (ms % 17 == 0)
            texts.Show();
        if (set.size() != before) {
            EXPECT_EQ(set.back(), countdown(latest)) << "at " << ms;
            shownAt.push_back(ms);
        }
    }
    for (size_t i = 1; i < shownAt.size(); ++i) {
        EXPECT_GE(shownAt[i] - shownAt[i - 1], DeferredTexts::kCaptionPaceMs);
        EXPECT_LE(shownAt[i] - shownAt[i - 1], 250);  // never fewer than four a second
    }
    EXPECT_GE(shownAt.size(), 12u);
    EXPECT_EQ(frameRequests, 0);  // a caption asks for no frame

    // The run's last caption goes at once, without a frame, and a pending
    // countdown never follows it.
    texts.SetCaption(countdown(--latest), true);
    texts.SetCaption(QStringLiteral("РИВОМЕР-9"));
    EXPECT_EQ(set.back(), QStringLiteral("РИВОМЕР-9"));
    const qsizetype shown = set.size();
    clock.AdvanceMs(1000);
    texts.Show();
    texts.SetCaption(QStringLiteral("РИВОМЕР-9"));
    texts.SetCaption(QStringLiteral("РИВОМЕР-9"), true);
    texts.Show();
    EXPECT_EQ(set.size(), shown);
    for (qsizetype i = 1; i < set.size(); ++i)
        EXPECT_NE(set[i], set[i - 1]);
}

// Without frames (nothing else changes on the screen), the latest countdown
// caption still reaches the window, by the caption's own timer.
TEST(DeferredTextsTest, CountdownCaptionWithoutFramesFollowsByItsTimer)
{
    SystemClock clock;
    QStringList set;
    DeferredTexts texts(clock, [&](const QString& caption) { set << caption; }, [] {});
    texts.SetCaption(QStringLiteral("РИВОМЕР-9 (100)"), true);
    texts.SetCaption(QStringLiteral("РИВОМЕР-9 (99)"), true);
    texts.SetCaption(QStringLiteral("РИВОМЕР-9 (98)"), true);
    ASSERT_EQ(set, QStringList{QStringLiteral("РИВОМЕР-9 (100)")});  // within the pace
    EXPECT_TRUE(QTest::qWaitFor([&] { return set.size() == 2; }, 5000));
    EXPECT_EQ(set, (QStringList{QStringLiteral("РИВОМЕР-9 (100)"), QStringLiteral("РИВОМЕР-9 (98)")}));
}

// Through the window: the countdown while recording, the plain caption at Стоп.
TEST_F(DispatchTextsTest, RunCaptionAtStopReachesTheTitleAtOnce)
{
    Mark(1, true);
    window_.StartStopRun();
    ASSERT_TRUE(window_.State().recording);
    clock_.AdvanceMs(1234);
    Feed(Frame(0, 1.0f));
    window_.FlushDisplay();
    EXPECT_EQ(window_.windowTitle(),
              QStringLiteral("РИВОМЕР-9 (") + acquisition::RemainingText(window_.Run().RunLength() - 1.234,
                                                                         SystemDecimalSeparator())
                  + QLatin1Char(')'));
    clock_.AdvanceMs(10);
    Feed(Frame(0, 1.0f));  // within the pace: kept
    window_.StartStopRun();
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("РИВОМЕР-9"));
    clock_.AdvanceMs(1000);
    window_.FlushDisplay();
    EXPECT_EQ(window_.windowTitle(), QStringLiteral("РИВОМЕР-9"));
}

}  // namespace
}  // namespace rm9::app
