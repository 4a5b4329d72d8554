// rm9-sim: stands in for the instrument. It sends measurement frames for eight
// channels on a pseudo-terminal (or a serial port, a file or standard
// output), paced at the line rate of the chosen speed. What depends on the
// system is in SimPlatformPosix.cpp and SimPlatformWindows.cpp.

#include "SimPlatform.h"
#include "Simulator.h"
#include "common/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace rm9::sim {

// Exit code 2 marks a bad option or an output that cannot be opened; main returns 1 for a failed
// write. std::exit runs no destructors of local objects, so open handles are left to the system.
[[noreturn]] void Fail(const QString& text)
{
    std::fprintf(stderr, "rm9-sim: %s\n", qPrintable(text));
    std::exit(2);
}

namespace {

// Filled once by SettingsFrom, before the output is opened, and only read after that.
struct Settings {
    OutputRequest output;
    Faults faults;
    long long count = -1;  // frames; -1: until stopped
    unsigned seed = 0;
    QByteArray replay;
    bool bytewise = false;
    bool counting = false;
    bool hold = false;
    bool linger = false;
};

// A missing option gives 0, which turns the fault off: Chance() draws from 0 up to but not
// including 1, so it is never below 0, and always below a rate of 1.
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

// The fallback is returned unchecked, so -1 can mean "no limit" while a typed -1 is refused. A
// typed 0 is valid.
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

// Loads the whole file while the settings are parsed, so an unreadable one ends the program before
// any port or file is opened.
QByteArray ReadReplay(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return file.readAll();
}

// The program's options, one member each.
struct Options {
    const QCommandLineOption link{QStringLiteral("link"),
        QStringLiteral("Also make <path> a symbolic link to the pseudo-terminal; print it instead. "
                       "A restarted simulator keeps the name, and rm9 reconnects by itself."),
        QStringLiteral("path")};
    const QCommandLineOption device{QStringLiteral("device"), DeviceHelp(), QStringLiteral("path")};
    const QCommandLineOption output{QStringLiteral("output"),
        QStringLiteral("Write the bytes to <file> (\"-\" for standard output)."), QStringLiteral("file")};
    // With this default, value() yields 9600 when the option is not given, so SettingsFrom need
    // not ask whether it is set.
    const QCommandLineOption baud{QStringLiteral("baud"),
        QStringLiteral("Line speed for pacing: 9600, 4800, 2400, 1200, 600 or 300 (default 9600). "
                       "A byte takes 11 bits (8 data bits, 2 stop bits)."),
        QStringLiteral("rate"), QStringLiteral("9600")};
    const QCommandLineOption fast{QStringLiteral("fast"), QStringLiteral("Send as fast as possible.")};
    const QCommandLineOption bytewise{QStringLiteral("bytewise"),
        QStringLiteral("Write every byte on its own, paced byte by byte, so that a reader sees them "
                       "arrive one at a time (as from a slow line).")};
    const QCommandLineOption count{QStringLiteral("count"),
        QStringLiteral("Stop after <n> frames (default: run until stopped)."), QStringLiteral("n")};
    const QCommandLineOption noise{QStringLiteral("noise"),
        QStringLiteral("Chance (0..1) of a burst of 1..8 noise bytes before a frame."), QStringLiteral("chance")};
    const QCommandLineOption badCheck{QStringLiteral("bad-check"),
        QStringLiteral("Chance (0..1) of a frame with a wrong check byte."), QStringLiteral("chance")};
    const QCommandLineOption unknown{QStringLiteral("unknown-command"),
        QStringLiteral("Chance (0..1) of a frame with a command other than measurement."),
        QStringLiteral("chance")};
    const QCommandLineOption replay{QStringLiteral("replay"),
        QStringLiteral("Send the bytes of <file> once, paced, instead of generated frames."),
        QStringLiteral("file")};
    const QCommandLineOption counting{QStringLiteral("counting"),
        QStringLiteral("Send the frame numbers 0, 1, 2, ... as the values (channels in turn) instead "
                       "of drifting values, so that a reader can tell a lost or reordered frame.")};
    const QCommandLineOption hold{QStringLiteral("hold"), HoldHelp()};
    const QCommandLineOption linger{QStringLiteral("linger"),
        QStringLiteral("After the last frame (--count, --replay) keep the port open until stopped.")};
    const QCommandLineOption seed{QStringLiteral("seed"),
        QStringLiteral("Seed of the random values, for a repeatable stream."), QStringLiteral("n")};

    // A new option must be listed here as well: the parser refuses options it was not given, and
    // value() and isSet() know only those added.
    QList<QCommandLineOption> All() const
    {
        return {link, device, output, baud, fast, bytewise, count, noise, badCheck, unknown, replay,
                counting, hold, linger, seed};
    }
};

// The settings the parsed options ask for; fails on options that exclude each other.
Settings SettingsFrom(const QCommandLineParser& parser, const Options& o)
{
    Settings s;
    bool baudOk = false;
    s.output.baud = parser.value(o.baud).toInt(&baudOk);
    if (!baudOk || !SupportedBaud(s.output.baud))
        Fail(QStringLiteral("--baud takes 9600, 4800, 2400, 1200, 600 or 300"));
    if (parser.isSet(o.device) && parser.isSet(o.output))
        Fail(QStringLiteral("--device and --output exclude each other"));
    if (parser.isSet(o.link) && (parser.isSet(o.device) || parser.isSet(o.output)))
        Fail(QStringLiteral("--link goes with the pseudo-terminal only"));
    if (parser.isSet(o.counting) && parser.isSet(o.replay))
        Fail(QStringLiteral("--counting and --replay exclude each other"));
    // With neither option the kind keeps the default of OutputRequest.
    if (parser.isSet(o.output)) {
        s.output.kind = OutputRequest::Kind::File;
        s.output.path = parser.value(o.output);
    } else if (parser.isSet(o.device)) {
        s.output.kind = OutputRequest::Kind::Device;
        s.output.path = parser.value(o.device);
    }
    s.output.linkPath = parser.value(o.link);
    s.output.fast = parser.isSet(o.fast);
    s.faults.noise = ParseRate(parser, o.noise.names().first());
    s.faults.badCheck = ParseRate(parser, o.badCheck.names().first());
    s.faults.unknownCommand = ParseRate(parser, o.unknown.names().first());
    s.count = ParseCount(parser, o.count.names().first(), -1);
    // Without --seed each run draws a fresh seed, so its values differ from the last run's.
    s.seed = parser.isSet(o.seed) ? unsigned(ParseCount(parser, o.seed.names().first(), 0)) : std::random_device{}();
    if (parser.isSet(o.replay))
        s.replay = ReadReplay(parser.value(o.replay));
    s.bytewise = parser.isSet(o.bytewise);
    s.counting = parser.isSet(o.counting);
    s.hold = parser.isSet(o.hold);
    s.linger = parser.isSet(o.linger);
    return s;
}

// process() deals with --help, --version and unknown options itself and exits the program for
// them. Stray arguments are left to the check below, so that a bare "COM3" without --device is
// refused, not ignored.
Settings ParseSettings(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stands in for the RM-9 ion-meter: sends measurement frames for eight channels\n"
        "(pH, K, NH4, NO3, Ca, H2PO4, Na, Cl) with slowly drifting values.\n\n") + OutputHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    const Options o;
    parser.addOptions(o.All());
    parser.process(app);
    if (!parser.positionalArguments().isEmpty())
        Fail(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));
    return SettingsFrom(parser, o);
}

// The totals for the closing message. Only a failed write clears ok; a stop request leaves it
// true, so Ctrl+C still ends with exit code 0. Replayed data adds to bytes but not to frames.
struct Sent {
    long long frames = 0;
    long long bytes = 0;
    bool ok = true;
};

// Sends the stream until it ends (--count, --replay) or a stop request.
Sent SendStream(const Settings& s, Output& out)
{
    // One byte on an 8N2 line: start bit, 8 data bits, 2 stop bits.
    const double secondsPerByte = 11.0 / s.output.baud;
    Instrument instrument(s.faults, s.seed);
    // The deadline for the end of the piece last written. It moves on by line time, not from the
    // moment of waking, so that late wakeups do not add up.
    double next = MonotonicSeconds();
    // Advances with the bytes and not with the clock, so the drift follows the stream even with
    // --fast, where minutes of line time pass in moments.
    double lineSeconds = 0;  // the instrument's own time, from the bytes sent
    qsizetype replayAt = 0;
    QByteArray batch;
    Sent sent;
    while (sent.ok && !StopRequested() && (s.count < 0 || sent.frames < s.count)) {
        QByteArray bytes;
        if (!s.replay.isEmpty()) {
            if (replayAt >= s.replay.size())
                break;
            // mid() stops at the end of the data: a 20-byte file goes out as 14 and then 6 bytes.
            // At 9600 baud 14 bytes take 14 * 11 / 9600 s, about 16 ms.
            bytes = s.replay.mid(replayAt, 14);
            replayAt += bytes.size();
        } else {
            // The frame number is taken before it is raised, so a counting stream starts at 0.
            bytes = s.counting ? instrument.CountingFrame(sent.frames) : instrument.NextFrame(lineSeconds);
            ++sent.frames;
        }
        if (s.output.fast && !s.bytewise) {
            // Flat out, frames go in blocks of about 4 KB: one write a frame
            // would make the simulator, not the reader, the slower end.
            batch += bytes;
            lineSeconds += bytes.size() * secondsPerByte;
            // The second condition sends the last, partly filled block once --count is reached, as
            // the loop ends right after it.
            if (batch.size() >= 4096 || (s.count >= 0 && sent.frames >= s.count)) {
                sent.ok = out.Write(batch);
                sent.bytes += batch.size();
                batch.clear();
            }
            // Skips the pacing below. With --bytewise, --fast takes the other path: single-byte
            // writes without waiting.
            continue;
        }
        // Written whole, or byte by byte when asked, each piece paced by its bytes.
        const qsizetype piece = s.bytewise ? 1 : bytes.size();
        // The stop is checked before each piece, so a stop in bytewise mode can cut a frame short.
        for (qsizetype at = 0; sent.ok && at < bytes.size() && !StopRequested(); at += piece) {
            const QByteArray part = bytes.mid(at, piece);
            sent.ok = out.Write(part);
            if (!sent.ok)
                break;
            sent.bytes += part.size();
            lineSeconds += part.size() * secondsPerByte;
            if (s.output.fast)
                continue;
            next += part.size() * secondsPerByte;
            const double now = MonotonicSeconds();
            // A lag of up to a second is made up, since SleepUntil returns at once for a past
            // deadline. Beyond that the lost time is dropped: with a deadline of 10.0 and the
            // clock at 11.5, pacing goes on from 11.5.
            if (next + 1.0 < now)
                next = now;  // fell behind (a stalled reader): do not burst to catch up
            // False means a stop request, which ends the outer loop too.
            if (!SleepUntil(next))
                break;
        }
    }
    // Sends what --fast still holds when a replay runs out or a stop comes. A 5000-byte replay
    // goes out as one block of 4102 bytes (293 pieces of 14) and these last 898.
    if (sent.ok && !batch.isEmpty() && out.Write(batch))
        sent.bytes += batch.size();
    return sent;
}

}  // namespace
}  // namespace rm9::sim

int main(int argc, char** argv)
{
    using namespace rm9::sim;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rm9-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(rm9::kVersion));
    const Settings settings = ParseSettings(app);

    // Comes before the output is opened and before the wait for a line, so that Ctrl+C there
    // already sets the flag instead of killing the process.
    InstallStopHandlers();
    std::unique_ptr<Output> out = OpenOutput(settings.output);
    std::fprintf(stderr, "rm9-sim: %s at %d baud%s; Ctrl+C stops\n",
                 settings.replay.isEmpty() ? "eight channels" : "replaying a file", settings.output.baud,
                 settings.output.fast ? ", as fast as possible" : "");
    // With the stop flag set, SendStream returns before its first frame and WaitForStop does not
    // block, so the normal closing steps below serve this case too.
    if (settings.hold && !WaitForStart())
        RequestStop();  // stopped before it began: nothing is sent
    const Sent sent = SendStream(settings, *out);
    // After a failed write there is nothing to keep open, so the program goes on to report and
    // exit.
    if (sent.ok && settings.linger)
        WaitForStop();
    // After a stop request the wait is left out; SleepUntil would return at once anyway.
    if (out->LingersAtEnd() && !StopRequested())
        SleepUntil(MonotonicSeconds() + 0.5);  // a reader takes the last bytes before the port end goes
    // Must be read before reset() destroys the output. The reset closes an owned handle before the
    // totals are printed.
    const long long dropped = out->DroppedWrites();
    out.reset();
    std::fprintf(stderr, "rm9-sim: %lld bytes, %lld frames sent", sent.bytes, sent.frames);
    if (dropped)
        std::fprintf(stderr, "; %lld writes dropped (nobody reading)", dropped);
    std::fprintf(stderr, "\n");
    // Dropped writes do not count as failure: they are reported, but the exit code stays 0.
    return sent.ok ? 0 : 1;
}
