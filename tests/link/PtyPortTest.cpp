#include "link/FrameDecoder.h"
#include "link/FrameEncoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"
#include "support/FakePrompts.h"
#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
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
using testing_support::RunUntil;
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

    int Fd() const { return master_; }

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
    qsizetype largestDelivery = 0;
    SerialLink link{port, prompts, [this](QByteArrayView bytes) {
                        largestDelivery = std::max(largestDelivery, bytes.size());
                        decoder.Feed(bytes);
                    }};
    // As the main window joins them: a break in the stream drops a half frame.
    PtyLinkTest() { link.SetGapHandler([this] { decoder.Reset(); }); }

    std::vector<double> Values() const
    {
        std::vector<double> v;
        for (const Measurement& m : measurements)
            v.push_back(m.value);
        return v;
    }
    static std::vector<double> Sequence(int from, int to)
    {
        std::vector<double> v;
        for (int i = from; i < to; ++i)
            v.push_back(i);
        return v;
    }
    // Bytes received and not yet delivered: in the port or in the link's queue.
    qint64 Undelivered() const { return port.BytesWaiting() + link.QueuedBytes(); }
    // Waits until `n` bytes have been received and not yet delivered.
    bool WaitUntilWaiting(qint64 n)
    {
        return WaitFor([&] { return Undelivered() >= n; });
    }
    static QByteArray Frames(int from, int to)
    {
        QByteArray bytes;
        for (int i = from; i < to; ++i)
            bytes += Frame(i);
        return bytes;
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
    EXPECT_EQ(measurements[0].value, 7.5);
    EXPECT_EQ(measurements[0].channelName, QByteArray("\x0D\x13\x11\x03", 4));
    EXPECT_EQ(panels.panels[1], "2");
    EXPECT_EQ(panels.panels[3], QString::fromLatin1(frame.toHex(' ').toUpper()) + " 00 ");
    EXPECT_TRUE(prompts.boxes.isEmpty());
    ::close(holder);
}

// The instrument sends a frame every 16 ms. While frames keep coming, the
// port is read at most once every 40 ms, not at every frame: after each read
// it tells of nothing for that long. The last frames of the stream and a lone
// frame after a pause arrive all the same.
TEST_F(PtyLinkTest, WhileFramesStreamThePortIsReadAtAPaceAndEveryFrameArrives)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    constexpr int kFrames = 61;
    int sent = 0;
    QTimer instrument;
    instrument.setInterval(16);
    QObject::connect(&instrument, &QTimer::timeout, [&] {
        pty.Write(Frame(sent));
        if (++sent == kFrames)
            instrument.stop();
    });
    socketActivations = 0;
    QElapsedTimer streaming;
    streaming.start();
    instrument.start();
    ASSERT_TRUE(RunUntil([&] { return measurements.size() == size_t(kFrames); }, kIoBoundMs));
    const double paces = double(streaming.elapsed()) / (0.9 * QtSerialPortAdapter::kPaceMs);  // a coarse timer's 5 %
    EXPECT_EQ(Values(), Sequence(0, kFrames));
    EXPECT_LE(socketActivations.load(), paces + 2);

    // After a pause (the pace after the stream's last read has run out) the
    // port tells of a frame at once again, long before the link's own watch
    // would read it.
    ASSERT_TRUE(WaitFor([&] { return !port.ArrivalsPaused(); }));
    QElapsedTimer lone;
    lone.start();
    pty.Write(Frame(kFrames));
    ASSERT_TRUE(RunUntil([&] { return measurements.size() == size_t(kFrames + 1); }, kIoBoundMs));
    EXPECT_LT(lone.elapsed(), SerialLink::kWatchMs / 2);
    EXPECT_EQ(measurements.back().value, kFrames);
}

TEST_F(PtyLinkTest, SpeedChangeAppliesAtOnceAndDiscardsWaitingBytes)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    // The bad frame's box holds the delivery so that bytes wait in the port.
    prompts.onBox = [&] {
        pty.Write(Frame(1) + Frame(2));
        ASSERT_TRUE(WaitUntilWaiting(2 * 14));
        link.SetBaudRate(1200);
        EXPECT_EQ(Undelivered(), 0);
        pty.Write(Frame(3));
        ASSERT_TRUE(WaitUntilWaiting(14));
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return !measurements.empty(); }));
    const termios t = pty.LineSettings();
    EXPECT_EQ(cfgetispeed(&t), speed_t(B1200));
    EXPECT_EQ(Values(), std::vector<double>{3});
}

// How the bytes reach the port while a box holds a delivery open: in blocks,
// or one at a time (each one a read notification of its own).
enum class Arrival { Blocks, ByteByByte };

class PtyHeldDeliveryTest : public PtyLinkTest, public testing::WithParamInterface<Arrival> {};

TEST_P(PtyHeldDeliveryTest, ThePortIsReadOutWhileABoxIsOpenAndEverythingIsDecodedAfterwardsInOrder)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    const int frames = GetParam() == Arrival::Blocks ? 600 : 150;  // 600: several deliveries
    const QByteArray stream = Frames(0, frames);
    prompts.onBox = [&] {
        prompts.onBox = nullptr;
        const qsizetype step = GetParam() == Arrival::Blocks ? 700 : 1;
        for (qsizetype at = 0; at < stream.size(); at += step) {
            pty.Write(stream.mid(at, step));
            QCoreApplication::processEvents();
        }
        // The read timer keeps firing inside the box: the bytes move into the
        // link's queue instead of piling up in the port's buffer.
        ASSERT_TRUE(WaitFor([&] { return link.QueuedBytes() == stream.size(); }));
        EXPECT_EQ(port.BytesWaiting(), 0);
        EXPECT_TRUE(measurements.empty());
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return measurements.size() >= size_t(frames); }));
    EXPECT_EQ(Values(), Sequence(0, frames));
    EXPECT_EQ(prompts.boxes, QStringList{"Error: Error CRC"});
    EXPECT_LE(largestDelivery, SerialLink::kMaxDelivery);
    EXPECT_EQ(link.DroppedBytes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, PtyHeldDeliveryTest,
                         testing::Values(Arrival::Blocks, Arrival::ByteByByte));

TEST_F(PtyLinkTest, BeyondTheBoundBytesAreDroppedCountedAndToldInOneBoxWhileReadingGoesOn)
{
    constexpr int kQueuedFrames = 100;
    link.SetQueueLimit(kQueuedFrames * 14);
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    qint64 written = 0;
    // Every byte written is read, then either queued or dropped.
    const auto allRead = [&] {
        return WaitFor([&] { return link.QueuedBytes() + link.DroppedBytes() == written; });
    };
    const auto send = [&](const QByteArray& bytes) {
        pty.Write(bytes);
        written += bytes.size();
        ASSERT_TRUE(allRead());
    };
    prompts.onBox = [&] {
        if (prompts.boxes.size() == 1) {
            // The "Error CRC" box, left open while frames keep coming.
            for (int i = 0; i < 300; i += 20)
                send(Frames(i, i + 20));
            ASSERT_TRUE(WaitFor([&] { return prompts.boxes.size() == 2; }));
        } else {
            // The overflow box opens on top of it, once; reading goes on
            // while it is open.
            ASSERT_TRUE(allRead());
            const qint64 dropped = link.DroppedBytes();
            send(Frames(2000, 2050));
            EXPECT_EQ(link.DroppedBytes(), dropped + 50 * 14);
        }
    };
    pty.Write(BadFrame());
    ASSERT_TRUE(WaitFor([&] { return measurements.size() >= size_t(kQueuedFrames); }));
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0], "Error: Error CRC");
    EXPECT_TRUE(prompts.boxes[1].startsWith("Error: Переполнен буфер приёма (1400 байт)"))
        << prompts.boxes[1].toStdString();
    EXPECT_EQ(link.Overflows(), 1);
    EXPECT_EQ(link.DroppedBytes(), 250 * 14);

    // Caught up: what comes next is decoded in order, without another box.
    pty.Write(Frames(1000, 1010));
    ASSERT_TRUE(WaitFor([&] { return measurements.size() >= size_t(kQueuedFrames + 10); }));
    std::vector<double> expected = Sequence(0, kQueuedFrames);
    const std::vector<double> later = Sequence(1000, 1010);
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(Values(), expected);
    EXPECT_EQ(prompts.boxes.size(), 2);
}

TEST_F(PtyLinkTest, AFastSourceIsDrainedWithoutBacklog)
{
    // 4900 bytes every 5 ms, about 1 MB a second: five times what reading
    // 2048 bytes a poll could take. The source writes whenever the
    // pseudo-terminal has room; the event loop runs without pauses.
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    constexpr int kFramesPerTick = 350;
    constexpr int kFrames = 200 * kFramesPerTick;
    int next = 0;
    QByteArray unsent;
    qint64 backlogAtEnd = -1;
    QSocketNotifier writable(pty.Fd(), QSocketNotifier::Write);
    const auto flush = [&] {
        const ssize_t n = ::write(pty.Fd(), unsent.constData(), size_t(unsent.size()));
        if (n > 0)
            unsent.remove(0, n);
        writable.setEnabled(!unsent.isEmpty());
    };
    QObject::connect(&writable, &QSocketNotifier::activated, flush);
    QTimer source;
    source.setInterval(5);
    QObject::connect(&source, &QTimer::timeout, [&] {
        unsent += Frames(next, next + kFramesPerTick);
        next += kFramesPerTick;
        flush();
        if (next == kFrames) {
            source.stop();
            backlogAtEnd = unsent.size() + Undelivered();
        }
    });
    source.start();
    ASSERT_TRUE(RunUntil([&] { return measurements.size() >= size_t(kFrames); }, kIoBoundMs));
    // When the source has had its say, at most a few polls' bytes wait.
    EXPECT_LT(backlogAtEnd, 64 * 1024);
    EXPECT_EQ(Values(), Sequence(0, kFrames));
    EXPECT_LE(largestDelivery, SerialLink::kMaxDelivery);
    EXPECT_EQ(link.DroppedBytes(), 0);
    EXPECT_TRUE(prompts.boxes.isEmpty());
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

TEST_F(PtyLinkTest, AFrameCutByTheDevicesLossIsDroppedAndTheFramesAfterItsReturnAllArrive)
{
    ASSERT_TRUE(link.Open(pty.Path(), 9600));
    pty.Write(Frame(0) + Frame(1).left(7));
    ASSERT_TRUE(WaitFor([&] { return measurements.size() == 1 && Undelivered() == 0 && decoder.InFrame(); }));
    pty.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
    pty.Reopen();
    for (int i = 0; i < SerialLink::kPollsPerRetry && !port.IsOpen(); ++i)
        link.Poll();
    ASSERT_TRUE(port.IsOpen());
    pty.Write(Frame(2) + Frame(3));
    ASSERT_TRUE(WaitFor([&] { return measurements.size() == 3; }));
    EXPECT_EQ(Values(), (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(prompts.boxes, QStringList());
}

}  // namespace
}  // namespace rm9::link
