// rm9-sim on POSIX systems: pseudo-terminals, terminal settings, signals.
#include "SimPlatform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rm9::sim {
namespace {

// Both flags are only ever set, never cleared, so a stop is final. This type, with volatile, is
// what a signal handler may write while the normal code reads it.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t startRequested = 0;

// The handlers only set a flag, since little else is allowed inside one. The write, wait and sleep
// loops look at it and end themselves.
void OnStopSignal(int) { stopRequested = 1; }
void OnStartSignal(int) { startRequested = 1; }

// 0 marks a speed that is not in the list, such as 19200. SupportedBaud rests on this, and
// OpenDevice uses the result as it is, so the speed has to be checked before a device is opened.
speed_t SpeedConstant(int baud)
{
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    default: return 0;
    }
}

// Owns its descriptor, except standard output, and the symbolic link if one was set, and gives
// both up on destruction. The pty flag decides how EIO is taken and whether the end lingers; the
// fast flag sets how long a full output is waited for.
class DescriptorOutput final : public Output {
public:
    DescriptorOutput(int fd, bool pty, bool fast) : fd_(fd), pty_(pty), fast_(fast) {}
    ~DescriptorOutput() override
    {
        if (fd_ != STDOUT_FILENO)
            ::close(fd_);
        if (!linkPath_.isEmpty())
            ::unlink(QFile::encodeName(linkPath_).constData());
    }
    void SetLinkPath(const QString& path) { linkPath_ = path; }

    // A pseudo-terminal nobody reads fills up: then the frame is dropped.
    bool Write(const QByteArray& bytes) override
    {
        qsizetype done = 0;
        // One write may take only part of the bytes, so the loop goes on from where it stopped. A
        // stop request ends it with the rest unsent and still returns true, as that is no failure.
        while (done < bytes.size() && !stopRequested) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A full output is waited for, not treated as an error. On a pseudo-terminal EIO
            // counts the same; on a device or file it is a failure.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || (pty_ && errno == EIO))) {
                pollfd p{fd_, POLLOUT, 0};
                // Room within the time means another try. A timeout, an error state or an
                // interrupted poll gives up the rest of the frame.
                const int waited = ::poll(&p, 1, fast_ ? 100 : 20);
                if (waited > 0 && !(p.revents & (POLLERR | POLLHUP)))
                    continue;
                if (waited > 0)
                    ::poll(nullptr, 0, 100);  // no reader: do not spin
                // Counts writes, not bytes: if 5 of 12 bytes went out before the output filled,
                // the other 7 are lost and the count rises by one.
                ++dropped_;
                return true;
            }
            std::fprintf(stderr, "rm9-sim: write failed: %s\n", std::strerror(errno));
            return false;
        }
        return true;
    }
    long long DroppedWrites() const override { return dropped_; }
    bool LingersAtEnd() const override { return pty_; }

private:
    int fd_;
    bool pty_;
    bool fast_;
    long long dropped_ = 0;
    QString linkPath_;
};

std::unique_ptr<Output> OpenPty(const OutputRequest& request)
{
    // Non-blocking, so that a full terminal makes write return EAGAIN and Write can drop the frame
    // instead of hanging. O_NOCTTY keeps it from becoming the simulator's controlling terminal.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0)
        Fail(QStringLiteral("cannot make a pseudo-terminal: %1").arg(std::strerror(errno)));
    // Terminal settings of the master act on the port end: raw, so that no
    // byte is translated before a program opens it.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto out = std::make_unique<DescriptorOutput>(fd, true, request.fast);
    QString device = QString::fromLocal8Bit(ptsname(fd));
    if (!request.linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(request.linkPath);
        struct stat st {};
        // lstat looks at the link itself, not at its target. A free name or an old link, even a
        // dangling one, may be taken over; a real file or directory is refused.
        if (lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
            Fail(QStringLiteral("%1 exists and is no symbolic link").arg(request.linkPath));
        // The link is made under a temporary name and renamed into place, so a program looking it
        // up finds the old or the new one, never a gap. The unlink comes first because symlink
        // fails on a name that exists.
        const QByteArray tmp = link + ".rm9-sim-new";
        ::unlink(tmp.constData());
        if (symlink(ptsname(fd), tmp.constData()) != 0 || rename(tmp.constData(), link.constData()) != 0)
            Fail(QStringLiteral("cannot make the link %1: %2").arg(request.linkPath, std::strerror(errno)));
        // Set only after the rename has worked, so the destructor never removes a link this output
        // did not make.
        out->SetLinkPath(request.linkPath);
        device = QFileInfo(request.linkPath).absoluteFilePath();
    }
    std::printf("%s\n--port COM1=%s\n", qPrintable(device), qPrintable(device));
    // The reader may be a program on a pipe waiting for the first line, which holds the bare
    // device path; unflushed, it would stay in the buffer while the simulator runs on.
    std::fflush(stdout);
    return out;
}

std::unique_ptr<Output> OpenDevice(const OutputRequest& request)
{
    const QString& path = request.path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        Fail(QStringLiteral("cannot open %1: %2").arg(path, std::strerror(errno)));
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        Fail(QStringLiteral("%1 is no terminal device").arg(path));
    cfmakeraw(&t);
    // The character size is a field of several bits, so it is cleared before CS8 goes in. CLOCAL
    // ignores the modem lines, and with software flow control off, XON and XOFF values in the data
    // are plain bytes.
    t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    cfsetispeed(&t, SpeedConstant(request.baud));
    cfsetospeed(&t, SpeedConstant(request.baud));
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        Fail(QStringLiteral("cannot set up %1: %2").arg(path, std::strerror(errno)));
    std::fprintf(stderr, "rm9-sim: sending on %s\n", qPrintable(path));
    return std::make_unique<DescriptorOutput>(fd, false, request.fast);
}

std::unique_ptr<Output> OpenFile(const OutputRequest& request)
{
    const int fd = request.path == QLatin1String("-")
        ? STDOUT_FILENO
        : ::open(QFile::encodeName(request.path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        Fail(QStringLiteral("cannot write %1: %2").arg(request.path, std::strerror(errno)));
    return std::make_unique<DescriptorOutput>(fd, false, request.fast);
}

timespec ToTimespec(double seconds)
{
    timespec t{};
    // The cast cuts off the fraction, which then becomes nanoseconds: 12.25 gives 12 s and
    // 250000000 ns. The time must not be negative, or the nanoseconds would be too.
    t.tv_sec = time_t(seconds);
    t.tv_nsec = long((seconds - double(t.tv_sec)) * 1e9);
    return t;
}

}  // namespace

std::unique_ptr<Output> OpenOutput(const OutputRequest& request)
{
    switch (request.kind) {
    case OutputRequest::Kind::PseudoTerminal: return OpenPty(request);
    case OutputRequest::Kind::Device: return OpenDevice(request);
    case OutputRequest::Kind::File: break;
    }
    return OpenFile(request);
}

bool SupportedBaud(int baud)
{
    return SpeedConstant(baud) != 0;
}

QString OutputHelp()
{
    return QStringLiteral(
        "By default it makes a pseudo-terminal and prints two lines on standard output:\n"
        "the device path and the rm9 option that connects COM1 to it, e.g.\n"
        "  /dev/pts/3\n"
        "  --port COM1=/dev/pts/3\n"
        "It keeps sending while nobody reads (frames then go nowhere) and stops on\n"
        "Ctrl+C or SIGTERM.");
}

QString DeviceHelp()
{
    return QStringLiteral("Send on an existing serial device (set to the speed, 8N2, raw).");
}

QString HoldHelp()
{
    return QStringLiteral("Make the port and print it, then send nothing until SIGUSR1 (e.g. until the "
                          "reader has opened the port).");
}

void InstallStopHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleep or a wait ends at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = OnStartSignal;
    sigaction(SIGUSR1, &sa, nullptr);
    // With SIGPIPE ignored, writing to a pipe whose reader has gone returns EPIPE, so Write can
    // report it and return false instead of the process being killed on the spot.
    std::signal(SIGPIPE, SIG_IGN);
}

bool StopRequested()
{
    return stopRequested != 0;
}

void RequestStop()
{
    stopRequested = 1;
}

bool WaitForStart()
{
    while (!stopRequested && !startRequested) {
        // Short sleeps instead of one endless wait: a signal that lands between the loop's check
        // and the sleep is noticed within about 10 ms rather than missed.
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    // If both signals have come, the stop wins.
    return !stopRequested;
}

void WaitForStop()
{
    while (!stopRequested) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

double MonotonicSeconds()
{
    // This clock is not moved by changes of the system time, but its zero is arbitrary: use it for
    // differences and for SleepUntil's deadlines.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool SleepUntil(double seconds)
{
    const timespec deadline = ToTimespec(seconds);
    while (!stopRequested) {
        // The deadline is absolute, so sleeping again after a signal such as SIGUSR1 does not
        // lengthen the wait, and one already past returns at once. The call returns its error
        // number instead of setting errno, hence the test of rc.
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc == 0)
            return true;
        if (rc != EINTR)
            return false;
    }
    return false;
}

}  // namespace rm9::sim
