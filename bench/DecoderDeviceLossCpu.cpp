// Measures the CPU a connected link takes after the far end of its
// pseudo-terminal closes, and whether frames flow again when it comes back.
// For comparison it first shows a bare QSerialPort in the same situation.
//
//   bench_decoder_device_loss [seconds away, default 10]

#include "link/FrameDecoder.h"
#include "ProcessFigures.h"
#include "link/FrameEncoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

using rm9::bench::CpuSeconds;
using rm9::bench::ResidentBytes;

// Holds the master end of a pseudo-terminal and publishes the other end under a fixed path. Each
// Open makes a new terminal, whose device name may differ, and points the same path at it, so a
// port can find it again by the name it first used.
class Pty {
public:
    explicit Pty(const QString& path) : path_(path) { Open(); }
    ~Pty() { Close(); }
    void Open()
    {
        Close();
        // Non-blocking, because the writes run in the same event loop as the link: a full buffer
        // must make the write fail, not stop the loop.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
            std::perror("pseudo-terminal");
            std::exit(1);
        }
        // Raw mode stops the terminal from echoing or translating the binary frames, such as
        // turning a byte 0x0D into 0x0A.
        termios t{};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        // The link is made under a side name and renamed over the path, so the path never goes
        // missing in between. A leftover side name is removed first, since symlink fails on an
        // existing one.
        const QByteArray tmp = QFile::encodeName(path_ + ".new");
        ::unlink(tmp.constData());
        if (symlink(ptsname(master_), tmp.constData()) != 0
            || rename(tmp.constData(), QFile::encodeName(path_).constData()) != 0) {
            std::perror("symlink");
            std::exit(1);
        }
    }
    void Close()
    {
        if (master_ >= 0)
            ::close(master_);
        // Marks the end as closed, so a second Close does nothing and a Write from a timer still
        // running is dropped.
        master_ = -1;
    }
    void Write(const QByteArray& bytes)
    {
        if (master_ >= 0 && ::write(master_, bytes.constData(), bytes.size()) < 0) {
            // A full buffer or a closed port end: the instrument's bytes are lost.
        }
    }

private:
    QString path_;
    int master_ = -1;
};

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop for `ms` and returns the CPU share of one core in percent.
double CpuPercentOver(int ms)
{
    // The CPU time is divided by the wall time that really passed, not by `ms`: 0.05 s of CPU over
    // 2.0 s gives 2.5 %.
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(ms);
    return 100.0 * (CpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
}

class NullPanels final : public rm9::StatusPanels {
public:
    void SetPanelText(int, const QString&) override {}
};

// Prints error boxes to the output, so no box waits for a user.
class CountingPrompts final : public rm9::Prompts {
public:
    void Error(const QString& text) override { std::printf("  box: %s\n", qPrintable(text)); }
    void Information(const QString&) override {}
    void ApplicationError(const QString&) override {}
    QString SaveFileName(const rm9::FileDialogRequest&) override { return {}; }
    QString OpenFileName(const rm9::FileDialogRequest&) override { return {}; }
};

// The bare QSerialPort's CPU for 2 s after the far end closes; false when it cannot open.
bool MeasureBarePort(Pty& pty, const QString& path)
{
    QSerialPort bare;
    bare.setPortName(path);
    if (!bare.open(QIODevice::ReadWrite)) {
        std::printf("cannot open %s\n", qPrintable(path));
        return false;
    }
    long errors = 0;
    QObject::connect(&bare, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::NoError)
            ++errors;
    });
    QObject::connect(&bare, &QSerialPort::readyRead, [&] { bare.readAll(); });
    RunFor(300);
    pty.Close();
    const double percent = CpuPercentOver(2000);
    std::printf("bare QSerialPort, far end closed: %.1f %% of a core over 2 s, %ld errors raised\n",
                percent, errors);
    bare.close();
    pty.Open();
    return true;
}

// What the link's decoder has handed on.
struct Received {
    long measurements = 0;
    double lastValue = -1;
};

// The far end back: waits up to 5 s for the first frame; false when none came.
bool AwaitResume(Pty& pty, QTimer& instrument, const Received& received)
{
    const long before = received.measurements;
    pty.Open();
    instrument.start();
    QElapsedTimer back;
    back.start();
    while (received.measurements == before && back.elapsed() < 5000)
        RunFor(10);
    if (received.measurements == before) {
        std::printf("link did not resume within 5 s\n");
        return false;
    }
    std::printf("link resumed %lld ms after the far end came back (first value %.0f)\n",
                back.elapsed(), received.lastValue);
    RunFor(1000);
    std::printf("then %ld frames in about 1 s\n", received.measurements - before);
    return true;
}

// The link connected, silent, with its far end away for `awayMs`, then back.
int MeasureLink(Pty& pty, QTimer& instrument, const QString& path, int awayMs)
{
    NullPanels panels;
    CountingPrompts prompts;
    Received received;
    rm9::link::FrameDecoder decoder(panels, prompts, [&](const rm9::Measurement& m) {
        ++received.measurements;
        received.lastValue = m.value;
    });
    rm9::link::QtSerialPortAdapter port;
    rm9::link::SerialLink link(port, prompts, [&](QByteArrayView b) { decoder.Feed(b); });
    if (!link.Open(path, 9600)) {
        std::printf("link cannot open %s\n", qPrintable(path));
        return 1;
    }
    RunFor(1000);
    std::printf("link connected: %ld frames in 1 s\n", received.measurements);
    instrument.stop();
    std::printf("link connected, instrument silent: %.2f %% of a core over 3 s\n", CpuPercentOver(3000));
    instrument.start();
    RunFor(200);

    pty.Close();
    instrument.stop();  // only the link runs while the far end is away
    const double percent = CpuPercentOver(awayMs);
    std::printf("link, far end closed: %.2f %% of a core over %d s (link open: %s, waiting: %s)\n",
                percent, awayMs / 1000, link.IsOpen() ? "yes" : "no",
                link.WaitingForDevice() ? "yes" : "no");
    return AwaitResume(pty, instrument, received) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int awayMs = (argc > 1 ? std::atoi(argv[1]) : 10) * 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("rm9-loss");

    int sent = 0;
    Pty pty(path);
    QTimer instrument;  // one frame every 15 ms, about the 9600 baud line rate
    instrument.setInterval(15);
    QObject::connect(&instrument, &QTimer::timeout, [&] {
        pty.Write(rm9::link::EncodeMeasurementFrame(quint8(sent % 8), float(sent), 0, "pH"));
        ++sent;
    });
    instrument.start();
    if (!MeasureBarePort(pty, path))
        return 1;
    return MeasureLink(pty, instrument, path, awayMs);
}
