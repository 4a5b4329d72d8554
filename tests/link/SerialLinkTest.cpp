#include "link/SerialLink.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rm9::link {
namespace {

// A port whose device can be taken away and brought back.
class FakePort final : public Port {
public:
    bool Open(const QString& device, int baudRate) override
    {
        ++openCalls;
        if (!present)
            return false;
        openDevice = device;
        baud = baudRate;
        open = true;
        lost = false;
        incoming.clear();
        return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    void SetBaudRate(int baudRate) override
    {
        baud = baudRate;
        incoming.clear();
    }
    QByteArray Read(qint64 maxBytes) override
    {
        ++reads;
        if (!open)
            return {};
        QByteArray out = incoming.left(maxBytes);
        incoming.remove(0, out.size());
        return out;
    }
    bool DeviceLost() const override { return lost; }

    bool present = true;
    bool open = false;
    bool lost = false;
    QByteArray incoming;
    QString openDevice;
    int baud = 0;
    int openCalls = 0;
    int reads = 0;
};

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
    QByteArray delivered;
    std::vector<qsizetype> sizes;
    std::function<void()> inDelivery;
    SerialLink link{port, [this](QByteArrayView bytes) {
                        delivered.append(bytes.data(), bytes.size());
                        sizes.push_back(bytes.size());
                        if (inDelivery)
                            inDelivery();
                    }};
};

TEST_F(SerialLinkTest, DeliversAtMost2048BytesAPollInOrderAndNeverWhileADeliveryIsOpen)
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
    for (int i = 0; i < 5; ++i)
        link.Poll();
    EXPECT_EQ(delivered, sent);
    EXPECT_EQ(sizes, (std::vector<qsizetype>{2048, 2048, 904}));
}

TEST_F(SerialLinkTest, AFailedDeliveryDoesNotStopLaterOnes)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    port.incoming = Bytes(10);
    inDelivery = [] { throw std::runtime_error("disk full"); };
    EXPECT_THROW(link.Poll(), std::runtime_error);
    inDelivery = nullptr;
    port.incoming = Bytes(3);
    link.Poll();
    EXPECT_EQ(delivered, Bytes(10) + Bytes(3));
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

TEST_F(SerialLinkTest, SpeedChangeReachesTheOpenPort)
{
    ASSERT_TRUE(link.Open("/dev/ttyS0", 9600));
    link.SetBaudRate(1200);
    EXPECT_EQ(port.baud, 1200);
}

}  // namespace
}  // namespace rm9::link
