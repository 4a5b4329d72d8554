// rm9-sim: stands in for the instrument. It sends measurement frames for eight
// channels on a pseudo-terminal (or a serial device, a file or standard
// output), paced at the line rate of the chosen speed.

#include "Simulator.h"
#include "common/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Set by the signal handler and polled by WriteFrame, SleepUntil and the main loop. This is the
// type that a handler may portably write.
volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) { stopRequested = 1; }

// With SIGPIPE ignored, writing to a closed pipe comes back as an error that WriteFrame reports,
// instead of ending the process before its cleanup.
void InstallSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a sleep or a wait ends at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// For errors during setup. It never returns, so callers go on without checking; the exit code 2
// sets these apart from a write failure later on, which gives 1.
[[noreturn]] void Fail(const QString& text)
{
    std::fprintf(stderr, "rm9-sim: %s\n", qPrintable(text));
    std::exit(2);
}

// Zero marks a speed that is not supported. main rejects it before anything is opened, so
// OpenDevice can use the result unchecked.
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

// An option that is not given yields 0, which switches the fault off: the instrument draws from 0
// up to but not including 1 and tests for less than the rate. For the same reason 1 means every
// frame.
double ParseRate(const QCommandLineParser& parser, const QString& name)
{
    if (!parser.isSet(name))
        return 0;
    bool ok = false;
    const double rate = parser.value(name).toDouble(&ok);
    if (!ok || rate < 0 || rate > 1)
        Fail(QStringLiteral("--%1 takes a chance from 0 to 1, not \"%2\"").arg(name, parser.value(name)));
    return rate;
}

// The fallback is returned without the range check. main uses this to pass -1 for "no limit", a
// value nobody can enter because negative input is refused.
long long ParseCount(const QCommandLineParser& parser, const QString& name, long long fallback)
{
    if (!parser.isSet(name))
        return fallback;
    bool ok = false;
    const long long n = parser.value(name).toLongLong(&ok);
    if (!ok || n < 0)
        Fail(QStringLiteral("--%1 takes a whole number, not \"%2\"").arg(name, parser.value(name)));
    return n;
}

// Where the bytes go and how a blocked write is treated. pty makes EIO count as a missing reader,
// fast allows a longer wait for room, and dropped counts given-up writes, which can be a single
// byte or a whole block of frames.
struct Output {
    int fd = -1;
    bool pty = false;
    bool fast = false;
    long long dropped = 0;
};

// Writes one frame. A pseudo-terminal nobody reads fills up: then the frame is
// dropped, as an instrument's bytes are on a line with no receiver.
bool WriteFrame(Output& out, const QByteArray& bytes)
{
    // Bytes taken so far; a partial write continues with the rest. The result is false only for a
    // real write error. A dropped frame and a stop request both return true, so neither makes the
    // program exit with a failure.
    qsizetype done = 0;
    while (done < bytes.size() && !stopRequested) {
        const ssize_t n = ::write(out.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // A signal interrupted the write before any byte went out. Going round again tests
        // stopRequested, so a stop signal ends the loop and any other signal just repeats the
        // write.
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptors of pseudo-terminal and device are opened non-blocking, so a full buffer
        // shows up here as EAGAIN. EIO is accepted for the pseudo-terminal only; on other outputs
        // it is an error.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || (out.pty && errno == EIO))) {
            pollfd p{out.fd, POLLOUT, 0};
            const int waited = ::poll(&p, 1, out.fast ? 100 : 20);
            // Room has appeared, so the write is tried again. POLLERR and POLLHUP also end the
            // wait, and at once, but they bring no room.
            if (waited > 0 && !(p.revents & (POLLERR | POLLHUP)))
                continue;
            if (waited > 0)
                ::poll(nullptr, 0, 100);  // no reader: do not spin
            // Gives up what is left of these bytes and reports success, so that the main loop
            // keeps its pace with no reader present.
            ++out.dropped;
            return true;
        }
        std::fprintf(stderr, "rm9-sim: write failed: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

// Carries whole seconds over, so tv_nsec stays below one thousand million as clock_nanosleep
// demands: 0.9 s in tv_nsec plus 0.2 s makes 1100000000 ns, which becomes one second more and
// 100000000 ns. Meant for seconds that are not negative.
timespec Add(timespec t, double seconds)
{
    const long long ns = t.tv_nsec + (long long)(seconds * 1e9);
    t.tv_sec += ns / 1000000000;
    t.tv_nsec = ns % 1000000000;
    return t;
}

// Strictly earlier: two equal times give false.
bool Before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Sleeps until `deadline`; false if a stop signal came first.
bool SleepUntil(const timespec& deadline)
{
    while (!stopRequested) {
        // The deadline is absolute, so a sleep broken by a signal can be repeated with the same
        // argument without growing longer, and a deadline already past returns at once.
        const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc == 0)
            return true;
        if (rc != EINTR)
            return false;
    }
    return false;
}

// Returns the master end, to which the frames are written. devicePath receives the name for the
// reader: the port end itself, or the absolute path of the link if one is asked for. Any failure
// ends the program.
int OpenPty(const QString& linkPath, QString* devicePath)
{
    // O_NONBLOCK lets a full terminal return EAGAIN instead of stopping the simulator, and
    // O_NOCTTY keeps it from becoming the controlling terminal.
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0)
        Fail(QStringLiteral("cannot make a pseudo-terminal: %1").arg(std::strerror(errno)));
    // Terminal settings of the master act on the port end: raw, so that no
    // byte is translated before a program opens it.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    *devicePath = QString::fromLocal8Bit(ptsname(fd));
    if (!linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(linkPath);
        struct stat st {};
        // lstat looks at the name itself, not at what it points to, so a link left pointing
        // nowhere is recognised and replaced, while a real file or folder of that name is never
        // overwritten.
        if (lstat(link.constData(), &st) == 0 && !S_ISLNK(st.st_mode))
            Fail(QStringLiteral("%1 exists and is no symbolic link").arg(linkPath));
        // The link is made under a temporary name and then renamed over the old one. The rename
        // replaces it in one step, so a program that opens the name meanwhile finds either the old
        // link or the new one.
        const QByteArray tmp = link + ".rm9-sim-new";
        ::unlink(tmp.constData());
        if (symlink(ptsname(fd), tmp.constData()) != 0 || rename(tmp.constData(), link.constData()) != 0)
            Fail(QStringLiteral("cannot make the link %1: %2").arg(linkPath, std::strerror(errno)));
        *devicePath = QFileInfo(linkPath).absoluteFilePath();
    }
    return fd;
}

int OpenDevice(const QString& path, int baud)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        Fail(QStringLiteral("cannot open %1: %2").arg(path, std::strerror(errno)));
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        Fail(QStringLiteral("%1 is no terminal device").arg(path));
    cfmakeraw(&t);
    // Eight data bits, no parity, two stop bits, which with the start bit makes the 11 bits per
    // byte that the pacing in main counts with. CLOCAL ignores the modem lines, and without
    // CRTSCTS the other end cannot hold up the sending.
    t.c_cflag &= ~(CSIZE | PARENB | CRTSCTS);
    t.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    cfsetispeed(&t, SpeedConstant(baud));
    cfsetospeed(&t, SpeedConstant(baud));
    if (tcsetattr(fd, TCSANOW, &t) != 0)
        Fail(QStringLiteral("cannot set up %1: %2").arg(path, std::strerror(errno)));
    return fd;
}

}  // namespace

// Checks all options first, then opens exactly one output, sends until a stop signal, the frame
// count, the end of a replay or a write error, and finally tidies up. The exit code is 0 after a
// normal end or a stop, 1 after a write error and 2 for errors in the setup.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rm9-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(rm9::kVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stands in for the RM-9 ion-meter: sends measurement frames for eight channels\n"
        "(pH, K, NH4, NO3, Ca, H2PO4, Na, Cl) with slowly drifting values.\n"
        "\n"
        "By default it makes a pseudo-terminal and prints two lines on standard output:\n"
        "the device path and the rm9 option that connects COM1 to it, e.g.\n"
        "  /dev/pts/3\n"
        "  --port COM1=/dev/pts/3\n"
        "It keeps sending while nobody reads (frames then go nowhere) and stops on\n"
        "Ctrl+C or SIGTERM."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption linkOption(QStringLiteral("link"),
        QStringLiteral("Also make <path> a symbolic link to the pseudo-terminal; print it instead. "
                       "A restarted simulator keeps the name, and rm9 reconnects by itself."),
        QStringLiteral("path"));
    const QCommandLineOption deviceOption(QStringLiteral("device"),
        QStringLiteral("Send on an existing serial device (set to the speed, 8N2, raw)."),
        QStringLiteral("path"));
    const QCommandLineOption outputOption(QStringLiteral("output"),
        QStringLiteral("Write the bytes to <file> (\"-\" for standard output)."), QStringLiteral("file"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
        QStringLiteral("Line speed for pacing: 9600, 4800, 2400, 1200, 600 or 300 (default 9600). "
                       "A byte takes 11 bits (8 data bits, 2 stop bits)."),
        QStringLiteral("rate"), QStringLiteral("9600"));
    const QCommandLineOption fastOption(QStringLiteral("fast"), QStringLiteral("Send as fast as possible."));
    const QCommandLineOption bytewiseOption(QStringLiteral("bytewise"),
        QStringLiteral("Write every byte on its own, paced byte by byte, so that a reader sees them "
                       "arrive one at a time (as from a slow line)."));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Stop after <n> frames (default: run until stopped)."), QStringLiteral("n"));
    const QCommandLineOption noiseOption(QStringLiteral("noise"),
        QStringLiteral("Chance (0..1) of a burst of 1..8 noise bytes before a frame."), QStringLiteral("chance"));
    const QCommandLineOption badCheckOption(QStringLiteral("bad-check"),
        QStringLiteral("Chance (0..1) of a frame with a wrong check byte."), QStringLiteral("chance"));
    const QCommandLineOption unknownOption(QStringLiteral("unknown-command"),
        QStringLiteral("Chance (0..1) of a frame with a command other than measurement."),
        QStringLiteral("chance"));
    const QCommandLineOption replayOption(QStringLiteral("replay"),
        QStringLiteral("Send the bytes of <file> once, paced, instead of generated frames."),
        QStringLiteral("file"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
        QStringLiteral("Seed of the random values, for a repeatable stream."), QStringLiteral("n"));
    parser.addOptions({linkOption, deviceOption, outputOption, baudOption, fastOption, bytewiseOption,
                       countOption,
                       noiseOption, badCheckOption, unknownOption, replayOption, seedOption});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        Fail(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));

    bool baudOk = false;
    const int baud = parser.value(baudOption).toInt(&baudOk);
    if (!baudOk || SpeedConstant(baud) == 0)
        Fail(QStringLiteral("--baud takes 9600, 4800, 2400, 1200, 600 or 300"));
    if (int(parser.isSet(deviceOption)) + int(parser.isSet(outputOption)) > 1)
        Fail(QStringLiteral("--device and --output exclude each other"));
    if (parser.isSet(linkOption) && (parser.isSet(deviceOption) || parser.isSet(outputOption)))
        Fail(QStringLiteral("--link goes with the pseudo-terminal only"));

    rm9::sim::Faults faults;
    faults.noise = ParseRate(parser, noiseOption.names().first());
    faults.badCheck = ParseRate(parser, badCheckOption.names().first());
    faults.unknownCommand = ParseRate(parser, unknownOption.names().first());
    const long long count = ParseCount(parser, countOption.names().first(), -1);
    // Without a seed each start gives a different stream; with one, the same options give the same
    // values and faults.
    const unsigned seed = parser.isSet(seedOption)
        ? unsigned(ParseCount(parser, seedOption.names().first(), 0))
        : std::random_device{}();

    QByteArray replay;
    if (parser.isSet(replayOption)) {
        QFile file(parser.value(replayOption));
        if (!file.open(QIODevice::ReadOnly))
            Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        replay = file.readAll();
    }

    // Done before the output is opened, so that a stop signal from here on leads through the
    // cleanup at the end, which removes the link.
    InstallSignalHandlers();
    const bool bytewise = parser.isSet(bytewiseOption);
    Output out;
    out.fast = parser.isSet(fastOption);
    QString linkPath;
    if (parser.isSet(outputOption)) {
        const QString name = parser.value(outputOption);
        out.fd = name == QLatin1String("-")
            ? STDOUT_FILENO
            : ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out.fd < 0)
            Fail(QStringLiteral("cannot write %1: %2").arg(name, std::strerror(errno)));
    } else if (parser.isSet(deviceOption)) {
        out.fd = OpenDevice(parser.value(deviceOption), baud);
        std::fprintf(stderr, "rm9-sim: sending on %s\n", qPrintable(parser.value(deviceOption)));
    } else {
        QString device;
        linkPath = parser.value(linkOption);
        out.fd = OpenPty(linkPath, &device);
        out.pty = true;
        // The device path must stay the first line: rm9-journal-killtest reads just that one. The
        // flush is needed because standard output is buffered in blocks when it goes to a pipe,
        // and a waiting reader would see nothing.
        std::printf("%s\n--port COM1=%s\n", qPrintable(device), qPrintable(device));
        std::fflush(stdout);
    }
    // Status goes to standard error, since with --output - standard output carries the frames.
    std::fprintf(stderr, "rm9-sim: %s at %d baud%s; Ctrl+C stops\n",
                 replay.isEmpty() ? "eight channels" : "replaying a file", baud,
                 out.fast ? ", as fast as possible" : "");

    // One byte on an 8N2 line: start bit, 8 data bits, 2 stop bits.
    const double secondsPerByte = 11.0 / baud;
    rm9::sim::Instrument instrument(faults, seed);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    double lineSeconds = 0;  // the instrument's own time, from the bytes sent
    long long frames = 0;
    long long bytesSent = 0;
    qsizetype replayAt = 0;
    QByteArray batch;
    bool ok = true;
    while (!stopRequested && (count < 0 || frames < count)) {
        QByteArray bytes;
        if (!replay.isEmpty()) {
            if (replayAt >= replay.size())
                break;
            // The file is cut into pieces of 14 bytes wherever they fall. replayAt moves by the
            // true length, so a file of 30 bytes goes out as 14, 14 and 2.
            bytes = replay.mid(replayAt, 14);
            replayAt += bytes.size();
        } else {
            bytes = instrument.NextFrame(lineSeconds);
            ++frames;
        }
        if (out.fast && !bytewise) {
            // Flat out, frames go in blocks of about 4 KB: one write a frame
            // would make the simulator, not the reader, the slower end.
            batch += bytes;
            // The instrument's time advances by the line rate even though nothing sleeps here, so
            // the values drift per byte just as in a paced run.
            lineSeconds += bytes.size() * secondsPerByte;
            // The second condition sends the last, partly filled block when the frame count is
            // reached.
            if (batch.size() >= 4096 || (count >= 0 && frames >= count)) {
                ok = WriteFrame(out, batch);
                bytesSent += batch.size();
                batch.clear();
            }
            if (!ok)
                break;
            continue;
        }
        // Written whole, or byte by byte when asked, each piece paced by its bytes.
        const qsizetype piece = bytewise ? 1 : bytes.size();
        for (qsizetype at = 0; ok && at < bytes.size() && !stopRequested; at += piece) {
            const QByteArray part = bytes.mid(at, piece);
            if (!WriteFrame(out, part)) {
                ok = false;
                break;
            }
            bytesSent += part.size();
            lineSeconds += part.size() * secondsPerByte;
            if (!out.fast) {
                // Counts from the previous deadline, not from now, so the time spent writing and
                // waking up does not add up to a slower line. Ten bytes at 9600 baud move it by 10
                // * 11 / 9600 s, about 11.5 ms.
                next = Add(next, part.size() * secondsPerByte);
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                // The schedule restarts only after a lag of more than one second. Smaller delays
                // are made up, because SleepUntil returns at once for deadlines already past.
                if (Before(Add(next, 1.0), now))
                    next = now;  // fell behind (a stalled reader): do not burst to catch up
                if (!SleepUntil(next))
                    break;
            }
        }
        if (!ok)
            break;
    }

    // Blocks below 4096 bytes remain here when a fast replay reaches the end of its file.
    if (ok && !batch.isEmpty() && WriteFrame(out, batch))
        bytesSent += batch.size();
    if (out.pty && !stopRequested) {
        // Give a reader a moment to take the last bytes before the port end goes.
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        SleepUntil(Add(until, 0.5));
    }
    if (out.fd != STDOUT_FILENO)
        ::close(out.fd);
    // The path is set only when --link was given with the pseudo-terminal, so no other output
    // loses a file here.
    if (!linkPath.isEmpty())
        ::unlink(QFile::encodeName(linkPath).constData());
    std::fprintf(stderr, "rm9-sim: %lld bytes, %lld frames sent", bytesSent, frames);
    if (out.dropped)
        std::fprintf(stderr, "; %lld writes dropped (nobody reading)", out.dropped);
    std::fprintf(stderr, "\n");
    return ok ? 0 : 1;
}
