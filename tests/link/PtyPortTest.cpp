#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"
#include "support/FakePrompts.h"
#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace rm9::link {
namespace {

using rm9::testing_support::FakePrompts;
using testing_support::RecordingPanels;
using testing_support::socketActivations;

// Generous bound for I/O through the kernel; tests end as soon as it is done.
constexpr int kIoBoundMs = 10000;

bool WaitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, kIoBoundMs);
}

// The instrument's end of a pseudo-terminal pair, reached through a fixed
// name (a symbolic link) so that it can go away and come back.
class PtyPair {
public:
    PtyPair() : path_(dir_.filePath("rm9-" + QDir(dir_.path()).dirName())) { Reopen(); }
    ~PtyPair() { CloseMaster(); }

    QString Path() const { return path_; }

    void Reopen()
    {
        CloseMaster();
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(master_, 0);
        ASSERT_EQ(grantpt(master_), 0);
        ASSERT_EQ(unlockpt(master_), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(master_, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(master_, TCSANOW, &t), 0);
        const QByteArray slave = ptsname(master_);
        const QByteArray tmp = QFile::encodeName(path_ + ".new");
        QFile::remove(path_ + ".new");
        ASSERT_EQ(symlink(slave.constData(), tmp.constData()), 0);
        ASSERT_EQ(rename(tmp.constData(), QFile::encodeName(path_).constData()), 0);
    }

    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    // Writes everything, letting the event loop drain the other end.
    void Write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        const bool written = WaitFor([&] {
            while (done < bytes.size()) {
                const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
                if (n < 0)
                    return false;
                done += n;
            }
            return true;
        });
        ASSERT_TRUE(written) << "pseudo-terminal write stalled: " << strerror(errno);
    }

    // The line settings of the port end (terminal settings act on it).
    termios LineSettings() const
    {
        termios t{};
        EXPECT_EQ(tcgetattr(master_, &t), 0);
        return t;
    }

private:
    QTemporaryDir dir_;
    QString path_;
    int master_ = -1;
};

QByteArray Frame(int i)
{
    return EncodeMeasurementFrame(quint8(i % 8), float(i), 3, "NO3");
}

class PtyLinkTest : public testing::Test {
protected:
    PtyPair pty;
    RecordingPanels panels;
    FakePrompts prompts;
    std::vector<Measurement> measurements;
    FrameDecoder decoder{panels, prompts, [this](const Measurement& m) { measurements.push_back(m); }};
    QtSerialPortAdapter port;
    SerialLink link{port, [this](QByteArrayView bytes) { decoder.Feed(bytes); }};

    std::vector<double> Values() const
    {
        std::vector<double> v;
        for (const Measurement& m : measurements)
            v.push_back(m.Value);
        return v;
    }
    static std::vector<double> Sequence(int from, int to)
    {
        std::vector<double> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }
    // Waits until the port has taken in `n` bytes that were not yet read.
    bool WaitUntilWaiting(qint64 n)
    {
        return WaitFor([&] { return port.BytesWaiting() >= n; });
    }
    QByteArray BadFrame() const
    {
        QByteArray bad = Frame(0);
        bad[4] = char(bad[4] ^ 0x10);
        return bad;
    }
};

TEST_F(PtyLinkTest, FramesReachTheDecoderOnAn8N2RawLine)
{
    // Bytes that waited in the port before it was opened are not the
    // instrument's current data. A second holder of the port end shows when
    // they have arrived there.
    const int holder = ::open(QFile::encodeName(pty.Path()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    pty.Write(Frame(9));
    pollfd arrived{holder, POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, kIoBoundMs), 1);

    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    const termios t = pty.LineSettings();
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));

    // Bytes that change meaning on a cooked line: CR, XOFF, XON, Ctrl-C.
    const QByteArray frame = EncodeMeasurementFrame(1, 7.5f, 0x03, QByteArray("\x0D\x13\x11\x03", 4));
    pty.Write(QByteArray::fromHex("0013") + frame);
    ASSERT_TRUE(WaitFor([&] { return !measurements.empty(); }));
    ASSERT_EQ(measurements.size(), 1u);
    EXPECT_EQ(measurements[0].Value, 7.5);
    EXPECT_EQ(measurements[0].ChannelName, QByteArray("\x0D\x13\x11\x03", 4));
    EXPECT_EQ(panels.panels[1], "2");
    EXPECT_EQ(panels.panels[3], QString::fromLatin1(frame.toHex(' ').toUpper()) + " 00 ");
    EXPECT_TRUE(prompts.boxes.isEmpty());
    ::close(holder);
}

TEST_F(PtyLinkTest, SpeedChangeAppliesAtOnceAndDiscardsWaitingBytes)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    // The bad frame's box holds the delivery so that bytes wait in the port.
    prompts.onBox = [&] {
        pty.Write(Frame(1) + Frame(2));
        ASSERT_TRUE(WaitUntilWaiting(2 * 14));
        link.SetBaudRate(1200);
        EXPECT_EQ(port.BytesWaiting(), 0);
        pty.Write(Frame(3));
        ASSERT_TRUE(WaitUntilWaiting(14));
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return !measurements.empty(); }));
    const termios t = pty.LineSettings();
    EXPECT_EQ(cfgetispeed(&t), speed_t(B1200));
    EXPECT_EQ(Values(), std::vector<double>{3});
}

TEST_F(PtyLinkTest, BytesArrivingWhileABoxIsOpenAreAllDecodedAfterwardsInOrder)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    constexpr int kFrames = 600;  // several reads of 2048 bytes
    prompts.onBox = [&] {
        prompts.onBox = nullptr;
        for (int i = 0; i < kFrames; i += 50) {
            QByteArray chunk;
            for (int j = i; j < i + 50; ++j)
                chunk += Frame(j);
            pty.Write(chunk);
        }
        ASSERT_TRUE(WaitUntilWaiting(kFrames * 14));
        EXPECT_TRUE(measurements.empty());
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return measurements.size() >= size_t(kFrames); }));
    EXPECT_EQ(Values(), Sequence(0, kFrames));
    EXPECT_EQ(prompts.boxes, QStringList{"Error: Error CRC"});
}

TEST_F(PtyLinkTest, NothingIsDeliveredAfterClose)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    prompts.onBox = [&] {
        pty.Write(Frame(1));
        ASSERT_TRUE(WaitUntilWaiting(14));
        link.Close();
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return !prompts.boxes.isEmpty(); }));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        link.Poll();
    }
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(measurements.empty());
}

enum class OpenFailure { MissingDevice, EmptyName, InUse };

class PtyOpenFailureTest : public PtyLinkTest, public testing::WithParamInterface<OpenFailure> {};

TEST_P(PtyOpenFailureTest, OpenFails)
{
    QtSerialPortAdapter other;
    QString device = pty.Path();
    switch (GetParam()) {
    case OpenFailure::MissingDevice:
        device = pty.Path() + "-missing";
        break;
    case OpenFailure::EmptyName:
        device.clear();
        break;
    case OpenFailure::InUse:
        ASSERT_TRUE(other.Open(pty.Path(), 9600));
        break;
    }
    EXPECT_FALSE(link.Open(device, 9600));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Cases, PtyOpenFailureTest,
                         testing::Values(OpenFailure::MissingDevice, OpenFailure::EmptyName,
                                         OpenFailure::InUse));

TEST_F(PtyLinkTest, FarEndGoneDoesNotSpinAndReadingResumesWhenItIsBack)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    pty.Write(Frame(0));
    ASSERT_TRUE(WaitFor([&] { return measurements.size() == 1; }));

    // An unplugged adapter sends garbage first: the far end goes away while
    // an error box holds the link.
    prompts.onBox = [&] {
        prompts.onBox = nullptr;
        pty.CloseMaster();
        ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
        // A port left open on the dead descriptor is activated on every turn
        // of the event loop.
        socketActivations = 0;
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        EXPECT_LT(socketActivations.load(), 10);
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return !prompts.boxes.isEmpty() && !prompts.onBox; }));
    for (int i = 0; i < 10; ++i)
        link.Poll();
    EXPECT_TRUE(link.IsOpen());
    EXPECT_TRUE(link.WaitingForDevice());

    pty.Reopen();
    for (int i = 0; i < SerialLink::kPollsPerRetry && !port.IsOpen(); ++i)
        link.Poll();
    ASSERT_TRUE(port.IsOpen());
    pty.Write(Frame(1) + Frame(2));
    ASSERT_TRUE(WaitFor([&] { return measurements.size() == 3; }));
    EXPECT_EQ(Values(), Sequence(0, 3));
    EXPECT_EQ(prompts.boxes, QStringList{"Error: Error CRC"});
}

}  // namespace
}  // namespace rm9::link
