#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/SerialLink.h"
#include "LinkTestSupport.h"
#include "support/FakePort.h"
#include "support/FakePrompts.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>

namespace rm9::link {
namespace {

using rm9::testing_support::FakePort;

QByteArray Bytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + i / 256);
    return b;
}

class SerialLinkTest : public testing::Test {
protected:
    FakePort port;
    rm9::testing_support::FakePrompts prompts;
    QByteArray delivered;
    std::vector<qsizetype> sizes;
    std::function<void()> inDelivery;
    SerialLink link{port, prompts, [this](QByteArrayView bytes) {
                        delivered.append(bytes.data(), bytes.size());
                        sizes.push_back(bytes.size());
                        if (inDelivery)
                            inDelivery();
                    }};
    // Time stands still unless a test moves it: a turn of delivering ends
    // when the queue is empty, however slow the machine.
    SerialLinkTest() { link.SetClock([] { return qint64(0); }); }
};

TEST_F(SerialLinkTest, DrainsWhatWaitsInDeliveriesOfAtMost2048BytesInOrderNeverReentered)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 4800));
    EXPECT_EQ(port.openDevice, "/dev/ttyS0");
    EXPECT_EQ(port.baud, 4800);
    const QByteArray sent = Bytes(5000);
    port.incoming = sent;
    int depth = 0;
    inDelivery = [&] {
        // A modal box's nested loop keeps polling while this delivery is open.
        ++depth;
        link.Poll();
        link.Poll();
        EXPECT_EQ(depth, 1);
        --depth;
    };
    link.Poll();
    EXPECT_EQ(delivered, sent);
    EXPECT_EQ(sizes, (std::vector<qsizetype>{2048, 2048, 904}));
    EXPECT_EQ(link.QueuedBytes(), 0);
}

TEST_F(SerialLinkTest, ThePortIsReadOutWhileADeliveryIsHeldOpenAndTheBytesFollowInOrder)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    const QByteArray stream = Bytes(30000);
    port.incoming = stream.left(10);
    inDelivery = [&] {
        inDelivery = nullptr;
        // Bytes trickle in while a box is open; every read poll empties the port.
        for (qsizetype at = 10; at < stream.size(); at += 7) {
            port.incoming += stream.mid(at, 7);
            link.ReadPort();
            ASSERT_TRUE(port.incoming.isEmpty());
        }
        EXPECT_EQ(link.QueuedBytes(), stream.size() - 10);
        EXPECT_EQ(delivered, stream.left(10));
    };
    link.Poll();
    while (link.QueuedBytes() > 0)
        link.DeliverQueued();
    EXPECT_EQ(delivered, stream);
    for (qsizetype n : sizes)
        EXPECT_LE(n, SerialLink::kMaxDelivery);
    EXPECT_EQ(link.DroppedBytes(), 0);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(SerialLinkTest, ATurnOfDeliveringEndsAfterItsTimeAndTheRestFollowsOnTheNextTurns)
{
    qint64 nowNs = 0;
    link.SetClock([&] { return nowNs; });
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    const QByteArray sent = Bytes(10 * 2048);
    port.incoming = sent;
    inDelivery = [&] { nowNs += 2'000'000; };  // a slow receiver: 2 ms a delivery
    link.Poll();
    EXPECT_EQ(sizes.size(), 3u);  // 6 ms > 5 ms
    EXPECT_EQ(link.QueuedBytes(), 7 * 2048);
    // The rest follows on the next event-loop turns, without waiting for a poll.
    for (int i = 0; i < 20 && link.QueuedBytes() > 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(delivered, sent);
}

TEST_F(SerialLinkTest, AFailedDeliveryDoesNotStopLaterOnes)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    port.incoming = Bytes(5000);
    inDelivery = [&] {
        inDelivery = nullptr;
        throw std::runtime_error("disk full");
    };
    EXPECT_THROW(link.Poll(), std::runtime_error);
    port.incoming = Bytes(3);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(5000) + Bytes(3));
}

// A queue of 4096 bytes stands for the 16 MiB of the program.
class SerialLinkOverflowTest : public SerialLinkTest {
protected:
    static constexpr qsizetype kLimit = 4096;
    void SetUp() override
    {
        link.SetQueueLimit(kLimit);
        ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    }
    // Bytes that come while a delivery is held open, read in pieces of `piece`.
    void ArriveWhileHeld(const QByteArray& bytes, qsizetype piece)
    {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            port.incoming += bytes.mid(at, piece);
            link.ReadPort();
            QCoreApplication::processEvents();  // other timers run inside the box
        }
    }
};

TEST_F(SerialLinkOverflowTest, BytesBeyondTheBoundAreDroppedCountedAndToldOncePerOverflow)
{
    const QByteArray first = Bytes(100);
    const QByteArray held = Bytes(3 * kLimit).mid(17);
    port.incoming = first;
    inDelivery = [&] {
        inDelivery = nullptr;
        ArriveWhileHeld(held, 100);
        EXPECT_EQ(link.QueuedBytes(), kLimit);
        EXPECT_EQ(link.DroppedBytes(), held.size() - kLimit);
    };
    link.Poll();
    EXPECT_EQ(delivered, first + held.left(kLimit));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_TRUE(prompts.boxes[0].startsWith("Error: Переполнен буфер приёма (4096 байт)"))
        << prompts.boxes[0].toStdString();
    EXPECT_EQ(link.Overflows(), 1);

    // Caught up: bytes flow again without a box.
    port.incoming = Bytes(50);
    link.Poll();
    EXPECT_EQ(delivered, first + held.left(kLimit) + Bytes(50));
    EXPECT_EQ(prompts.boxes.size(), 1);

    // A second overflow is told again, with the box shown while the delivery
    // is still held.
    port.incoming = Bytes(1);
    inDelivery = [&] {
        inDelivery = nullptr;
        ArriveWhileHeld(Bytes(kLimit + 1), 2000);
        EXPECT_EQ(prompts.boxes.size(), 2);
    };
    link.Poll();
    EXPECT_EQ(link.Overflows(), 2);
    EXPECT_EQ(link.DroppedBytes(), held.size() - kLimit + 1);
    EXPECT_EQ(prompts.boxes.size(), 2);
}

TEST_F(SerialLinkTest, NothingIsDeliveredAfterClose)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    port.incoming = Bytes(4000);
    inDelivery = [&] { link.Close(); };
    link.Poll();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(port.open);
    port.open = true;  // even a port that kept bytes must not be read again
    for (int i = 0; i < 3; ++i)
        link.Poll();
    EXPECT_EQ(delivered, Bytes(2048));
}

TEST_F(SerialLinkTest, OpenFailsForAMissingDeviceOrAnEmptyName)
{
    port.present = false;
    EXPECT_FALSE(link.Open("/dev/ttyS9", 9600));
    EXPECT_FALSE(link.IsOpen());
    port.present = true;
    EXPECT_FALSE(link.Open("", 9600));
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkTest, LostDeviceIsReleasedRetriedAboutOnceASecondAndResumes)
{
    ASSERT_TRUE(link.Open("/dev/ttyUSB0", 9600));
    port.incoming = Bytes(10);  // arrived before the device went away
    port.lost = true;
    link.Poll();
    link.Poll();
    EXPECT_EQ(delivered, Bytes(10));
    EXPECT_FALSE(port.open);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.WaitingForDevice());

    // Ten seconds of polls while the device is away: no reads of a dead
    // port, one open attempt a second.
    port.present = false;
    port.reads = 0;
    port.openCalls = 0;
    link.SetBaudRate(1200);
    for (int i = 0; i < 10 * SerialLink::kPollsPerRetry; ++i)
        link.Poll();
    EXPECT_EQ(port.reads, 0);
    EXPECT_EQ(port.openCalls, 10);
    EXPECT_TRUE(link.IsOpen());

    port.present = true;
    for (int i = 0; i < SerialLink::kPollsPerRetry && !port.open; ++i)
        link.Poll();
    ASSERT_TRUE(port.open);
    EXPECT_EQ(port.openDevice, "/dev/ttyUSB0");
    EXPECT_EQ(port.baud, 1200);  // the speed chosen while it was away
    EXPECT_FALSE(link.WaitingForDevice());
    port.incoming = Bytes(5);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(10) + Bytes(5));
}

TEST_F(SerialLinkTest, SpeedChangeReachesTheOpenPortAndDiscardsWhatWaits)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    port.incoming = Bytes(1);
    inDelivery = [&] {
        inDelivery = nullptr;
        port.incoming = Bytes(300);
        link.ReadPort();
        link.SetBaudRate(1200);
    };
    link.Poll();
    EXPECT_EQ(port.baud, 1200);
    EXPECT_EQ(link.QueuedBytes(), 0);
    port.incoming = Bytes(2);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(1) + Bytes(2));
}

TEST_F(SerialLinkTest, CloseDiscardsWhatIsQueued)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    port.incoming = Bytes(1);
    inDelivery = [&] {
        inDelivery = nullptr;
        port.incoming = Bytes(300);
        link.ReadPort();
        link.Close();
        ASSERT_TRUE(link.Open("/dev/ttyS1", 9600));
    };
    link.Poll();
    EXPECT_EQ(delivered, Bytes(1));
    port.incoming = Bytes(2);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(1) + Bytes(2));
}


// A break in the stream is told after every byte before it and before any
// byte after it, also when the device goes away while a delivery holds a box
// open and the bytes before the loss still wait in the queue.
TEST_F(SerialLinkTest, ABreakIsToldBetweenTheBytesBeforeAndAfterItInStreamOrder)
{
    std::vector<QString> events;
    link.SetGapHandler([&] { events.push_back(QStringLiteral("gap at %1").arg(delivered.size())); });
    ASSERT_TRUE(link.Open("/dev/ttyUSB0", 9600));
    port.incoming = Bytes(3);
    inDelivery = [&] {
        inDelivery = nullptr;
        port.incoming = Bytes(4000);  // read while the box is open, queued
        link.ReadPort();
        port.lost = true;
        link.ReadPort();  // the loss: told only once those bytes are delivered
        EXPECT_TRUE(link.WaitingForDevice());
    };
    link.Poll();
    EXPECT_EQ(delivered, Bytes(3) + Bytes(4000));
    for (qsizetype size : sizes)
        EXPECT_LE(size, SerialLink::kMaxDelivery);
    for (int i = 0; i < SerialLink::kPollsPerRetry && !port.open; ++i)
        link.Poll();
    ASSERT_TRUE(port.open);
    port.incoming = Bytes(5);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(3) + Bytes(4000) + Bytes(5));
    // The first gap is the Open's, before any byte.
    EXPECT_EQ(events, (std::vector<QString>{"gap at 0", "gap at 4003"}));
}

// What breaks the stream, with the frames the instrument sent around it. A
// frame cut by the break is dropped without a box, and every whole frame after
// it is decoded.
struct StreamBreak {
    const char* name;
    std::function<void(SerialLink&, FakePort&)> breakIt;
};

QByteArray Frame(int i)
{
    return EncodeMeasurementFrame(quint8(i % 8), float(i), 3, "NO3");
}

QByteArray HalfFrame(int i)
{
    return Frame(i).left(7);
}

class LinkBreakTest : public testing::TestWithParam<StreamBreak> {
protected:
    FakePort port;
    rm9::testing_support::FakePrompts prompts;
    testing_support::RecordingPanels panels;
    std::vector<double> values;
    FrameDecoder decoder{panels, prompts, [this](const Measurement& m) { values.push_back(m.value); }};
    SerialLink link{port, prompts, [this](QByteArrayView bytes) { decoder.Feed(bytes); }};
    LinkBreakTest()
    {
        link.SetClock([] { return qint64(0); });
        link.SetGapHandler([this] { decoder.Reset(); });
    }
};

TEST_P(LinkBreakTest, AFrameCutByTheBreakIsDroppedWithoutABoxAndTheNextFramesAllArrive)
{
    ASSERT_TRUE(link.Open("/dev/ttyUSB0", 9600));
    GetParam().breakIt(link, port);
    ASSERT_TRUE(port.open);
    ASSERT_TRUE(link.IsOpen());
    port.incoming = Frame(3) + Frame(4);
    link.Poll();
    EXPECT_EQ(values, (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(prompts.boxes, QStringList());
    EXPECT_EQ(decoder.Notices().Count(FrameErrorNotices::Kind::BadCheck), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, LinkBreakTest,
    testing::Values(
        StreamBreak{"DeviceLostAndBack",
                    [](SerialLink& link, FakePort& port) {
                        port.incoming = Frame(1) + HalfFrame(2);
                        port.lost = true;
                        link.Poll();
                        link.Poll();
                        ASSERT_TRUE(link.WaitingForDevice());
                        for (int i = 0; i < SerialLink::kPollsPerRetry && !port.open; ++i)
                            link.Poll();
                    }},
        StreamBreak{"SpeedChange",
                    [](SerialLink& link, FakePort& port) {
                        port.incoming = Frame(1) + HalfFrame(2);
                        link.Poll();
                        link.SetBaudRate(1200);
                    }},
        StreamBreak{"ClosedAndOpenedAgain",
                    [](SerialLink& link, FakePort& port) {
                        port.incoming = Frame(1) + HalfFrame(2);
                        link.Poll();
                        link.Close();
                        ASSERT_TRUE(link.Open("/dev/ttyUSB0", 9600));
                    }},
        StreamBreak{"QueueOverflow",
                    [](SerialLink& link, FakePort& port) {
                        // The bound cuts frame 2: its last 7 bytes are dropped.
                        link.SetQueueLimit(Frame(1).size() + 7);
                        port.incoming = Frame(1) + Frame(2);
                        link.Poll();
                        link.SetQueueLimit(SerialLink::kDefaultQueueLimit);
                    }}),
    [](const testing::TestParamInfo<StreamBreak>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rm9::link
