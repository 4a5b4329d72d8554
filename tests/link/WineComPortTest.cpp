// The Windows build's serial port through Wine's COM port, fed by the Linux
// instrument simulator on a pseudo-terminal: the real QtSerialPortAdapter,
// SerialLink and FrameDecoder at 8N2. tests/link/wine-com-port.sh sets up the
// port and runs this program under Wine; the steps that need the Linux side
// (starting the simulator, its line settings, hanging up) are asked of it
// through files in an exchange folder.
#include "link/FrameDecoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"
#include "support/FakePrompts.h"
#include "LinkTestSupport.h"
#include "WineHostDriver.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace rm9::link {
namespace {

using rm9::testing_support::FakePrompts;
using testing_support::RecordingPanels;
using testing_support::WineHostDriver;

// Generous bounds; each step ends as soon as it is done.
constexpr int kIoBoundMs = 30000;

// The event loop all the time until done, looking every 5 ms (Wine makes
// each look dearer than Linux does).
bool RunUntil(const std::function<bool()>& done, int boundMs = kIoBoundMs)
{
    return testing_support::RunUntil(done, boundMs, 5);
}

// The settings that `stty -a` printed, as its words ("cs8", "-parenb", ...),
// and its speed.
struct LineSettings {
    QStringList words;
    int speed = 0;
};

LineSettings ParseStty(const QString& text)
{
    LineSettings s;
    s.words = text.split(QRegularExpression(QStringLiteral("[\\s;]+")), Qt::SkipEmptyParts);
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("speed (\\d+) baud")).match(text);
    if (m.hasMatch())
        s.speed = m.captured(1).toInt();
    return s;
}

class WineComPortTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!host.Present())
            GTEST_SKIP() << "run by tests/link/wine-com-port.sh, which sets up Wine's COM port";
        // A simulator of its own for each test, on the port's fixed name,
        // sending nothing yet.
        ASSERT_TRUE(host.Ask("start")) << "the host driver did not start the simulator";
    }

    // The values must be the frame numbers 0.. in order, each on its channel.
    void ExpectCountingStream(int frames) const
    {
        std::vector<double> values;
        bool channelsInTurn = true;
        for (size_t i = 0; i < measurements.size(); ++i) {
            values.push_back(measurements[i].value);
            channelsInTurn = channelsInTurn && measurements[i].channel == int(i % 8);
        }
        std::vector<double> expected(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            expected[size_t(i)] = i;
        EXPECT_EQ(values, expected);
        EXPECT_TRUE(channelsInTurn);
        EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('\n').toStdString();
    }

    LineSettings HostLineSettings()
    {
        const std::optional<QString> text = host.Ask("stty");
        EXPECT_TRUE(text) << "the host driver did not show the line settings";
        return ParseStty(text.value_or(QString()));
    }

    WineHostDriver host;
    RecordingPanels panels;
    FakePrompts prompts;
    std::vector<Measurement> measurements;
    FrameDecoder decoder{panels, prompts, [this](const Measurement& m) { measurements.push_back(m); }};
    QtSerialPortAdapter port;
    SerialLink link{port, prompts, [this](QByteArrayView bytes) { decoder.Feed(bytes); }};
};

TEST_F(WineComPortTest, EveryFrameArrivesInOrderOnAn8N2LineAndASpeedChangeReachesTheLine)
{
    ASSERT_TRUE(link.Open(host.Port(), 9600));
    // While the program holds the port, the Linux side sees its settings.
    LineSettings line = HostLineSettings();
    EXPECT_EQ(line.speed, 9600);
    for (const char* word : {"cs8", "cstopb", "-parenb", "-crtscts", "-ixon", "-ixoff", "-icanon", "-echo"})
        EXPECT_TRUE(line.words.contains(QLatin1String(word))) << word;

    ASSERT_TRUE(host.Ask("send"));
    EXPECT_TRUE(RunUntil([&] { return measurements.size() >= size_t(host.Frames()); }))
        << measurements.size() << " of " << host.Frames() << " frames arrived";
    ExpectCountingStream(host.Frames());

    link.SetBaudRate(4800);
    line = HostLineSettings();
    EXPECT_EQ(line.speed, 4800);
    EXPECT_TRUE(line.words.contains(QLatin1String("cstopb")));

    link.Close();
    EXPECT_FALSE(port.IsOpen());
    // Closed, the port is free again for the next holder.
    QtSerialPortAdapter other;
    EXPECT_TRUE(other.Open(host.Port(), 9600));
}

TEST_F(WineComPortTest, ALostDeviceIsNoticedAndTheLinkReconnectsWhenItIsBack)
{
    ASSERT_TRUE(link.Open(host.Port(), 9600));
    ASSERT_TRUE(host.Ask("hangup"));  // the simulator stops: its pseudo-terminal goes away
    EXPECT_TRUE(RunUntil([&] { return link.WaitingForDevice(); }, 10000))
        << "the link did not notice that the device went away";
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(link.IsOpen());

    ASSERT_TRUE(host.Ask("start"));  // a new one, under the same name
    ASSERT_TRUE(RunUntil([&] { return port.IsOpen(); }, 10000)) << "the link did not reopen the port";
    ASSERT_TRUE(host.Ask("send"));
    EXPECT_TRUE(RunUntil([&] { return measurements.size() >= size_t(host.Frames()); }));
    ExpectCountingStream(host.Frames());
}

}  // namespace
}  // namespace rm9::link
