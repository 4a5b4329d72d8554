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

#include "acquisition/Dispatcher.h"
#include "acquisition/RecordingRun.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "journal/JournalReader.h"
#include "journal/JournaledChannelPanel.h"
#include "link/FrameDecoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <bit>
#include <csignal>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace rm9;

namespace {

// Stands in for the windows and dialogs the recording classes expect. Errors alone come through,
// on standard error, because standard output is reserved for the point lines that KillOnce parses.
// The file names are returned empty, so no dialog ever picks a file.
struct Quiet final : StatusPanels, acquisition::ReadingDisplay, acquisition::RunView, TableSink, Prompts {
    void SetPanelText(int, const QString&) override {}
    void ShowReading(const QString&) override {}
    void SetStartStopCaption(const QString&) override {}
    void SetWindowCaption(const QString&) override {}
    void SetApplicationTitle(const QString&) override {}
    void SetAutoSaveText(const QString&) override {}
    bool RowCapture() const override { return false; }
    int FilledRows() const override { return 0; }
    void SetCell(int, int, const QString&) override {}
    void Clear() override {}
    void Error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void Information(const QString&) override {}
    void ApplicationError(const QString& text) override { Error(text); }
    QString SaveFileName(const FileDialogRequest&) override { return {}; }
    QString OpenFileName(const FileDialogRequest&) override { return {}; }
};

// Builds the chain from the bottom up, since each object keeps working with those made before it:
// bytes go from the serial link to deliver, then decoder, dispatcher and journaled panel. Returns
// 2 if the journal or the device cannot be opened; otherwise it stays in the event loop until the
// parent kills it.
int Record(const QString& device, const QString& folder)
{
    SystemClock clock;
    QString error;
    std::unique_ptr<journal::Journal> journal = journal::Journal::Create(folder, clock, &error);
    if (!journal) {
        std::fprintf(stderr, "journal: %s\n", qPrintable(error));
        return 2;
    }
    Quiet quiet;
    channels::MemoryChannelPanel panel;
    // Channels are numbered from 1. The marks are set on the plain panel, before the journaled one
    // is put in front of it.
    for (int k = 1; k <= channels::kChannelCount; ++k)
        panel.SetMarked(k, true);
    journal::JournaledChannelPanel journaled(panel, *journal);
    acquisition::AcquisitionState state;
    acquisition::ManualIntervalTimer timer;
    acquisition::RecordingRun run(state, journaled, quiet, quiet, clock, [](int) {}, QLatin1Char('.'));
    acquisition::Dispatcher dispatcher(state, quiet, journaled, quiet, timer, clock,
                                       {{}, [&run](double e) { run.CountdownStep(e); }}, QLatin1Char('.'));
    link::FrameDecoder decoder(quiet, quiet, [&](const Measurement& m) { dispatcher.Dispatch(m); });
    // How many points of each channel have been written out so far; channel k is at index k - 1,
    // and all counts start at zero.
    std::array<qsizetype, channels::kChannelCount> reported{};
    // Feeds the bytes first and then prints whatever points the panel has gained, so a line
    // appears only after its point went through the dispatcher. Values are printed as the
    // hexadecimal bits of the double, which no decimal rounding can change: x = 1.0 and y = 7.0 on
    // channel 1 give "1 3ff0000000000000 401c000000000000".
    auto deliver = [&](QByteArrayView bytes) {
        decoder.Feed(bytes);
        QByteArray lines;
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            const channels::Series& s = panel.SeriesOf(k);
            // The loop variable is a reference into reported, so the count moves on with the loop
            // and the next call resumes at the first unprinted point.
            for (qsizetype& i = reported[static_cast<size_t>(k - 1)]; i < s.Count(); ++i)
                lines += QByteArray::number(k) + ' ' + QByteArray::number(std::bit_cast<quint64>(s.X(i)), 16) + ' '
                    + QByteArray::number(std::bit_cast<quint64>(s.Y(i)), 16) + '\n';
        }
        // Writes straight to the descriptor instead of through a buffered stream: lines held in a
        // buffer of this process would vanish with SIGKILL, while lines already in the pipe can
        // still be read by the parent.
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

// One full cycle: start the recorder with a fresh journal folder, collect its lines until the kill
// moment, kill it, then compare the journal with the lines. A failed step is written to report and
// clears ok; the caller goes on with the next run.
RunResult KillOnce(const QString& self, const QString& device, int killAtMs, QTextStream& report)
{
    RunResult result;
    QTemporaryDir folder;
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::SeparateChannels);
    recorder.setReadChannel(QProcess::StandardOutput);
    QElapsedTimer since;
    recorder.start(self, {QStringLiteral("--record"), device, QStringLiteral("--journal"), folder.path()});
    // The clock starts with the launch, so killAtMs includes the time the recorder needs to start
    // up and open the port.
    since.start();
    if (!recorder.waitForStarted()) {
        report << "cannot start the recorder\n";
        result.ok = false;
        return result;
    }
    std::vector<Logged> logged;
    // Stamps all complete lines now waiting with the same time. A line cut short by the kill has
    // no line end, so canReadLine leaves it alone, and a line without exactly three fields is
    // skipped.
    auto take = [&](qint64 atMs) {
        while (recorder.canReadLine()) {
            const QList<QByteArray> f = recorder.readLine().trimmed().split(' ');
            if (f.size() == 3)
                logged.push_back({f[0].toInt(), f[1].toULongLong(nullptr, 16), f[2].toULongLong(nullptr, 16), atMs});
        }
    };
    while (since.elapsed() < killAtMs) {
        // Waits 5 ms at most, so that stamps stay close to the arrival, and no longer than the
        // time left: with the kill at 1500 and 1498 elapsed it waits 2 ms. The lower bound of 1
        // matters because the clock may pass the kill moment after the loop test, and a wait of -1
        // would have no timeout.
        recorder.waitForReadyRead(std::max<qint64>(1, std::min<qint64>(5, killAtMs - since.elapsed())));
        take(since.elapsed());
    }
    ::kill(static_cast<pid_t>(recorder.processId()), SIGKILL);
    // Lines taken after the kill get this stamp, so they can never count as required, which needs
    // a stamp at least 1000 ms older.
    const qint64 killedAt = since.elapsed();
    recorder.waitForFinished();
    take(killedAt);  // dispatched before the kill, arrived after it

    // Holds pointers into logged, so nothing may be added to logged from here on.
    std::map<int, std::vector<const Logged*>> byChannel;
    for (const Logged& l : logged)
        byChannel[l.channel].push_back(&l);
    // The folder was new and served one recorder, so exactly one journal must be there; none or
    // several is a failed run.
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
    result.logged = static_cast<int>(logged.size());
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        const std::vector<channels::Point>& got = read.run.channels[static_cast<size_t>(k - 1)].points;
        const std::vector<const Logged*>& want = byChannel[k];
        size_t required = 0;
        // Stamps never decrease in the order of arrival, so the required points are a prefix of
        // the channel's list. With the kill at 4200 and stamps 3100, 3198 and 3204, the limit is
        // 3200 and two points are required. A late stamp can only make fewer points required, not
        // more.
        while (required < want.size() && want[required]->atMs <= killedAt - 1000)
            ++required;
        result.required += static_cast<int>(required);
        result.recovered += static_cast<int>(got.size());
        if (got.size() < required) {
            report << "channel " << k << ": " << got.size() << " points back, " << required << " required\n";
            result.ok = false;
        }
        // Checks every point both sides have, including those beyond the required ones. The
        // journal may be the longer side, as deliver prints only after feeding the decoder; such
        // extra points have no line to be compared with. The first difference ends the channel.
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
            if (std::bit_cast<quint64>(got[i].x) != want[i]->x || std::bit_cast<quint64>(got[i].y) != want[i]->y) {
                report << "channel " << k << ": point " << i << " differs\n";
                result.ok = false;
                break;
            }
        }
        // Here want cannot be empty, so back() and front() are valid. If the last logged x is 5.2
        // and the last recovered one 4.9, the lost tail is 0.3; with nothing recovered it is
        // measured from the first logged point. The longest tail of any channel is kept.
        if (got.size() < want.size()) {
            const double lastWanted = std::bit_cast<double>(want.back()->x);
            const double lastGot = got.empty() ? std::bit_cast<double>(want.front()->x) : got.back().x;
            result.lostSeconds = std::max(result.lostSeconds, lastWanted - lastGot);
        }
    }
    journal::Remove(leftovers[0]);
    return result;
}

}  // namespace

// One simulator serves all runs, and each recorder opens the same device anew. Exit code 0 means
// every run passed, 1 that at least one failed, 2 that the simulator did not start.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Kills a journaled recording at random moments and checks what comes back."));
    parser.addHelpOption();
    const QCommandLineOption recordOption(QStringLiteral("record"), QStringLiteral("Recording mode on <device>."), QStringLiteral("device"));
    const QCommandLineOption journalOption(QStringLiteral("journal"), QStringLiteral("Journal folder (recording mode)."), QStringLiteral("folder"));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The rm9-sim program."), QStringLiteral("path"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Kills (default 30)."), QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption minOption(QStringLiteral("min-ms"), QStringLiteral("Earliest kill after the start (default 1500)."), QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption maxOption(QStringLiteral("max-ms"), QStringLiteral("Latest kill after the start (default 6000)."), QStringLiteral("ms"), QStringLiteral("6000"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the kill moments."), QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({recordOption, journalOption, simOption, runsOption, minOption, maxOption, seedOption});
    parser.process(app);
    // Must come before the simulator is started: KillOnce launches this same program with
    // --record, and that process takes this way out.
    if (parser.isSet(recordOption))
        return Record(parser.value(recordOption), parser.value(journalOption));

    const QString sim = parser.isSet(simOption)
        ? parser.value(simOption)
        : QCoreApplication::applicationDirPath() + QStringLiteral("/../rm9-sim/rm9-sim");
    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simulator.start(sim, {});
    // The simulator prints its device path once the pseudo-terminal exists, so its first output
    // also tells that the device can be opened.
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(sim));
        return 2;
    }
    const QString device = QString::fromLocal8Bit(simulator.readLine().trimmed());
    QTextStream report(stdout);
    // The seed has a fixed default, so repeated calls with the same options choose the same kill
    // moments.
    QRandomGenerator random(parser.value(seedOption).toUInt());
    const int runs = parser.value(runsOption).toInt();
    const int minMs = parser.value(minOption).toInt();
    const int maxMs = parser.value(maxOption).toInt();
    int failures = 0;
    qint64 required = 0, recovered = 0, logged = 0;
    double worstLost = 0;
    for (int r = 1; r <= runs; ++r) {
        // bounded leaves out its upper limit, hence the + 1: with 1500 and 6000 it draws 0 to
        // 4500, so both ends of the range can occur.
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
