// rm9-journal-killtest: how much of a recording survives a SIGKILL.
//
// Parent mode (default): starts rm9-sim on a pseudo-terminal at the line rate,
// then, run after run, starts itself in recording mode on that terminal, kills
// it with SIGKILL at a random moment, reads the journal it left as the next
// start would, and checks that every point the recorder had dispatched more
// than one second before the kill comes back, bit for bit, in order.
//
// Recording mode (--record DEVICE --journal FOLDER): the program's road of a
// measurement without windows (serial link, frame decoder, dispatch, recording
// run, all eight channels marked, recording), with the journal, writing one
// line "k xbits ybits" to standard output for every point it has dispatched.
//
// Restore kills (--restore-kills N [--points-per-channel P]): a crashed
// program's journal of P points on each of the eight channels is made with the
// journal's writer; then, N times, a fresh folder holding only it is given to
// a start in restore mode, which is killed with SIGKILL at a random moment of
// the restore; the parent then looks at the folder as the next start does
// (leftovers taken, interrupted restores settled) and checks that exactly one
// run is offered and that it holds every point, bit for bit. One start that is
// not killed comes first (--timed T: T of them, and the medians of their times):
// its times bound the kill moments and are printed (start to the question,
// "Да" to the channels restored and the old journal gone).
//
// --make-leftover FOLDER [--points-per-channel P] only writes that journal.
//
// Restore mode (--restore FOLDER): the start-up's road of a recovery without
// windows: its own journal, the leftovers taken and settled, the one left read
// ("QUESTION <ms>" on standard output, ms since the start), then, as "Да"
// does, its run put back into journaled channels, the restore made durable and
// the old journal removed ("RESTORED <ms>"); then it waits to be killed.

#include "KillTestParts.h"
#include "RestoreKills.h"

#include "acquisition/Dispatcher.h"
#include "acquisition/RecordingRun.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournalRestore.h"
#include "journal/JournaledChannelPanel.h"
#include "link/FrameDecoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"
#include "support/ManualIntervalTimer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>

using namespace rm9;
using namespace rm9::killtest;

namespace {

int Record(const QString& device, const QString& folder)
{
    SystemClock clock;
    std::unique_ptr<journal::Journal> journal = OpenJournal(folder, clock);
    if (!journal)
        return 2;
    Quiet quiet;
    channels::MemoryChannelPanel panel;
    for (int k = 1; k <= channels::kChannelCount; ++k)
        panel.SetMarked(k, true);
    journal::JournaledChannelPanel journaled(panel, *journal);
    acquisition::AcquisitionState state;
    acquisition::ManualIntervalTimer timer;
    acquisition::RecordingRun run(state, journaled, quiet, quiet, clock, [](int) {}, QLatin1Char('.'));
    acquisition::Dispatcher dispatcher(state, quiet, journaled, quiet, timer, clock,
                                       {{}, [&run](double e) { run.CountdownStep(e); }}, QLatin1Char('.'));
    link::FrameDecoder decoder(quiet, quiet, [&](const Measurement& m) { dispatcher.Dispatch(m); });
    std::array<qsizetype, channels::kChannelCount> reported{};
    auto deliver = [&](QByteArrayView bytes) {
        decoder.Feed(bytes);
        QByteArray lines;
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            const channels::Series& s = panel.SeriesOf(k);
            for (qsizetype& i = reported[static_cast<size_t>(k - 1)]; i < s.Count(); ++i)
                lines += QByteArray::number(k) + ' ' + QByteArray::number(std::bit_cast<quint64>(s.X(i)), 16) + ' '
                    + QByteArray::number(std::bit_cast<quint64>(s.Y(i)), 16) + '\n';
        }
        if (!lines.isEmpty() && ::write(1, lines.constData(), static_cast<size_t>(lines.size())) < 0)
            std::perror("write");
    };
    link::QtSerialPortAdapter port;
    link::SerialLink serial(port, quiet, deliver);
    run.Clear();  // as every connection does
    run.StartStop();
    if (!serial.Open(device, 9600)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(device));
        return 2;
    }
    return QCoreApplication::exec();
}

// One parsed line of the recorder. The values stay as raw bits, so the later comparison is exact
// even where two doubles would compare equal with different bits, such as 0.0 and -0.0.
struct Logged {
    int channel;
    quint64 x, y;
    qint64 atMs;  // when the parent had the line, from the recorder's start
};

// The sums of one run over all channels. ok starts true and checks only ever clear it. recovered
// may exceed required, because points from the last second before the kill can survive too.
struct RunResult {
    bool ok = true;
    int required = 0;
    int recovered = 0;
    int logged = 0;
    double lostSeconds = 0;  // time span of logged points not recovered
};

// What the recorder wrote to standard output before and just after its kill.
struct KilledRecording {
    std::vector<Logged> logged;
    qint64 killedAt = 0;
};

// Starts the recorder on `device` with its journal in `folder`, collects its
// lines and kills it `killAtMs` after its start; false when it did not start.
bool RecordAndKill(const QString& self, const QString& device, const QString& folder, int killAtMs,
                   KilledRecording& killed)
{
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::SeparateChannels);
    recorder.setReadChannel(QProcess::StandardOutput);
    QElapsedTimer since;
    recorder.start(self, {QStringLiteral("--record"), device, QStringLiteral("--journal"), folder});
    since.start();
    if (!recorder.waitForStarted())
        return false;
    std::vector<Logged>& logged = killed.logged;
    auto take = [&](qint64 atMs) {
        while (recorder.canReadLine()) {
            const QList<QByteArray> f = recorder.readLine().trimmed().split(' ');
            if (f.size() == 3)
                logged.push_back({f[0].toInt(), f[1].toULongLong(nullptr, 16), f[2].toULongLong(nullptr, 16), atMs});
        }
    };
    while (since.elapsed() < killAtMs) {
        recorder.waitForReadyRead(std::max<qint64>(1, std::min<qint64>(5, killAtMs - since.elapsed())));
        take(since.elapsed());
    }
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    killed.killedAt = since.elapsed();
    recorder.waitForFinished();
    take(killed.killedAt);  // dispatched before the kill, arrived after it
    return true;
}

// Checks channel `k`'s recovered points `got` against the logged `want`
// (every point logged a second before the kill back, all bit for bit, in order).
void CheckChannel(int k, const std::vector<channels::Point>& got, const std::vector<const Logged*>& want,
                  qint64 killedAt, RunResult& result, QTextStream& report)
{
    size_t required = 0;
    while (required < want.size() && want[required]->atMs <= killedAt - 1000)
        ++required;
    result.required += static_cast<int>(required);
    result.recovered += static_cast<int>(got.size());
    if (got.size() < required) {
        report << "channel " << k << ": " << got.size() << " points back, " << required << " required\n";
        result.ok = false;
    }
    for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (std::bit_cast<quint64>(got[i].x) != want[i]->x || std::bit_cast<quint64>(got[i].y) != want[i]->y) {
            report << "channel " << k << ": point " << i << " differs\n";
            result.ok = false;
            break;
        }
    }
    if (got.size() < want.size()) {
        const double lastWanted = std::bit_cast<double>(want.back()->x);
        const double lastGot = got.empty() ? std::bit_cast<double>(want.front()->x) : got.back().x;
        result.lostSeconds = std::max(result.lostSeconds, lastWanted - lastGot);
    }
}

RunResult KillOnce(const QString& self, const QString& device, int killAtMs, QTextStream& report)
{
    RunResult result;
    QTemporaryDir folder;
    KilledRecording killed;
    if (!RecordAndKill(self, device, folder.path(), killAtMs, killed)) {
        report << "cannot start the recorder\n";
        result.ok = false;
        return result;
    }
    std::map<int, std::vector<const Logged*>> byChannel;
    for (const Logged& l : killed.logged)
        byChannel[l.channel].push_back(&l);
    std::vector<journal::LeftoverJournal> leftovers = journal::TakeLeftoverJournals(folder.path());
    if (leftovers.size() != 1) {
        report << "expected one leftover journal, found " << leftovers.size() << "\n";
        result.ok = false;
        return result;
    }
    const journal::JournalRead read = journal::ReadJournal(leftovers[0].path);
    if (read.outcome != journal::ReadOutcome::Ok) {
        report << "journal not readable\n";
        result.ok = false;
        return result;
    }
    result.logged = static_cast<int>(killed.logged.size());
    for (int k = 1; k <= channels::kChannelCount; ++k)
        CheckChannel(k, read.run.channels[static_cast<size_t>(k - 1)].points, byChannel[k], killed.killedAt,
                     result, report);
    journal::Remove(leftovers[0]);
    return result;
}

// The program's options, one member each.
struct Options {
    const QCommandLineOption record{QStringLiteral("record"), QStringLiteral("Recording mode on <device>."), QStringLiteral("device")};
    const QCommandLineOption journal{QStringLiteral("journal"), QStringLiteral("Journal folder (recording mode)."), QStringLiteral("folder")};
    const QCommandLineOption sim{QStringLiteral("sim"), QStringLiteral("The rm9-sim program."), QStringLiteral("path")};
    const QCommandLineOption runs{QStringLiteral("runs"), QStringLiteral("Kills (default 30)."), QStringLiteral("n"), QStringLiteral("30")};
    const QCommandLineOption min{QStringLiteral("min-ms"), QStringLiteral("Earliest kill after the start (default 1500)."), QStringLiteral("ms"), QStringLiteral("1500")};
    const QCommandLineOption max{QStringLiteral("max-ms"), QStringLiteral("Latest kill after the start (default 6000)."), QStringLiteral("ms"), QStringLiteral("6000")};
    const QCommandLineOption seed{QStringLiteral("seed"), QStringLiteral("Seed of the kill moments."), QStringLiteral("n"), QStringLiteral("1")};
    const QCommandLineOption restore{QStringLiteral("restore"), QStringLiteral("Restore mode in <folder>."), QStringLiteral("folder")};
    const QCommandLineOption restoreKills{QStringLiteral("restore-kills"), QStringLiteral("Kill <n> restores of a leftover instead."), QStringLiteral("n")};
    const QCommandLineOption timed{QStringLiteral("timed"), QStringLiteral("Restores not killed, timed, before the kills (default 1)."), QStringLiteral("n"), QStringLiteral("1")};
    const QCommandLineOption make{QStringLiteral("make-leftover"), QStringLiteral("Only write that leftover into <folder> and print its path."), QStringLiteral("folder")};
    const QCommandLineOption perChannel{QStringLiteral("points-per-channel"), QStringLiteral("Points a channel of that leftover (default 100000)."), QStringLiteral("n"), QStringLiteral("100000")};

    QList<QCommandLineOption> All() const
    {
        return {record, journal, sim, runs, min, max, seed, restore, restoreKills, timed, make, perChannel};
    }
};

// Starts rm9-sim; the device it prints, nothing when it did not start.
std::optional<QString> StartSimulator(QProcess& simulator, const QString& sim)
{
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(sim, {});
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
        return std::nullopt;
    }
    return QString::fromLocal8Bit(simulator.readLine().trimmed());
}

// Parent mode (see the head of the file).
int KillRecordings(const QCommandLineParser& parser, const Options& o)
{
    const QString sim = parser.isSet(o.sim)
        ? parser.value(o.sim)
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../rm9-sim/rm9-sim");
    QProcess simulator;
    const std::optional<QString> started = StartSimulator(simulator, sim);
    if (!started)
        return 2;
    const QString& device = *started;
    QTextStream report(stdout);
    QRandomGenerator random(parser.value(o.seed).toUInt());
    const int runs = parser.value(o.runs).toInt();
    const int minMs = parser.value(o.min).toInt();
    const int maxMs = parser.value(o.max).toInt();
    int failures = 0;
    qint64 required = 0, recovered = 0, logged = 0;
    double worstLost = 0;
    for (int r = 1; r <= runs; ++r) {
        const int killAt = minMs + static_cast<int>(random.bounded(maxMs - minMs + 1));
        const RunResult result = KillOnce(QCoreApplication::applicationFilePath(), device, killAt, report);
        report << "run " << r << ": killed at " << killAt << " ms, " << result.logged << " points dispatched, "
               << result.required << " required, " << result.recovered << " recovered, lost tail "
               << QString::number(result.lostSeconds, 'f', 3) << " s: " << (result.ok ? "ok" : "FAILED") << "\n";
        report.flush();
        failures += result.ok ? 0 : 1;
        required += result.required;
        recovered += result.recovered;
        logged += result.logged;
        worstLost = std::max(worstLost, result.lostSeconds);
    }
    simulator.kill();
    simulator.waitForFinished();
    report << runs << " kills, " << failures << " failed; " << logged << " points dispatched, " << required
           << " required, " << recovered << " recovered; longest lost tail " << QString::number(worstLost, 'f', 3)
           << " s\n";
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kills a journaled recording at random moments and checks what comes back."));
    parser.addHelpOption();
    const Options o;
    parser.addOptions(o.All());
    parser.process(app);
    if (parser.isSet(o.record))
        return Record(parser.value(o.record), parser.value(o.journal));
    if (parser.isSet(o.restore))
        return Restore(parser.value(o.restore));
    if (parser.isSet(o.make)) {
        const QString made = MakeLeftover(parser.value(o.make), parser.value(o.perChannel).toLongLong());
        std::printf("%s\n", qPrintable(made));
        return made.isEmpty() ? 2 : 0;
    }
    if (parser.isSet(o.restoreKills)) {
        QTextStream out(stdout);
        return RestoreKills(parser.value(o.restoreKills).toInt(), std::max(1, parser.value(o.timed).toInt()),
                            parser.value(o.perChannel).toLongLong(), parser.value(o.seed).toUInt(), out);
    }
    return KillRecordings(parser, o);
}
