// rm9-journal-killtest's restore kills (see RestoreKills.h and the head of main.cpp).

#include "RestoreKills.h"

#include "KillTestParts.h"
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

namespace rm9::killtest {

namespace {

// A run's points, one hash a channel (a 62-million-point run is not kept twice).
using RunHash = std::array<std::pair<size_t, quint64>, channels::kChannelCount>;

// Two runs compare equal only when each channel has the same point count and the same hash over
// the raw bits of x and y, taken in order. Comparing bits tells 0.0 from -0.0, which == would not.
// The factor 31 keeps a point whose x equals its y from cancelling out in the xor.
RunHash HashOf(const journal::RecoveredRun& run)
{
    RunHash hash{};
    for (size_t k = 0; k < hash.size(); ++k) {
        quint64 h = 1469598103934665603ull;
        for (const channels::Point& p : run.channels[k].points)
            h = (h ^ std::bit_cast<quint64>(p.x) ^ (std::bit_cast<quint64>(p.y) * 31)) * 1099511628211ull;
        hash[k] = {run.channels[k].points.size(), h};
    }
    return hash;
}

// One restore killed `killAtMs` after its start (-1: not killed, its times
// go to `questionMs` / `restoredMs`); true when the next start would offer
// exactly the one whole run.
bool KillRestoreOnce(const QString& self, const QString& leftover, const RunHash& expected, int killAtMs,
                     qint64& questionMs, qint64& restoredMs, QTextStream& report)
{
    // Each call works on its own copy of the leftover, since a completed restore removes it and
    // the next call needs the original again.
    QTemporaryDir folder;
    if (!QFile::copy(leftover, folder.filePath(QFileInfo(leftover).fileName()))) {
        report << "cannot copy the leftover\n";
        return false;
    }
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    start.start(self, {QStringLiteral("--restore"), folder.path()});
    QElapsedTimer since;
    since.start();
    if (!start.waitForStarted())
        return false;
    QByteArray out;
    // A timed call waits for the RESTORED line, any other call for its moment, both measured on
    // the parent's clock, which starts a little before the child's own.
    while (killAtMs < 0 ? !out.contains("RESTORED") : since.elapsed() < killAtMs) {
        if (start.state() == QProcess::NotRunning)
            break;
        // Waits in slices of 1 to 5 ms: at 298 ms of 300 it waits 2 ms. The lower bound matters
        // because the moment may pass after the loop's check, and a negative timeout would make
        // waitForReadyRead wait without limit.
        start.waitForReadyRead(killAtMs < 0 ? 100 : std::max<qint64>(1, std::min<qint64>(5, killAtMs - since.elapsed())));
        out += start.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(start.processId()), SIGKILL);
    start.waitForFinished();
    // Lines the child flushed before it died can still be in the pipe, so they are collected
    // before the output is parsed.
    out += start.readAllStandardOutput();
    // Both keywords with their blank are nine characters, so "RESTORED 412" yields 412. A line
    // that never came leaves the caller's value as it was, which is how -1 comes to mean a stage
    // not reached.
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("QUESTION "))
            questionMs = line.mid(9).toLongLong();
        if (line.startsWith("RESTORED "))
            restoredMs = line.mid(9).toLongLong();
    }
    // The folder may now hold two journals, the copied leftover and the one the child created for
    // itself, so the same take and settle steps as in Restore come before counting.
    std::vector<journal::LeftoverJournal> leftovers = journal::TakeLeftoverJournals(folder.path());
    journal::SettleRestores(leftovers, QDateTime::currentDateTime());
    int offered = 0;
    bool whole = false;
    for (const journal::LeftoverJournal& l : leftovers) {
        const journal::JournalRead read = journal::ReadJournal(l.path);
        if (read.outcome != journal::ReadOutcome::Ok || read.run.PointCount() == 0)
            continue;  // dropped without a question
        ++offered;
        // This keeps the verdict on the last run offered, which is enough because the result also
        // demands that there was just one.
        whole = HashOf(read.run) == expected;
    }
    if (offered != 1 || !whole)
        report << offered << " runs offered" << (whole ? "" : ", not the whole run") << "\n";
    return offered == 1 && whole;
}

// Takes a copy so that the caller's order stays, and needs at least one value. An even count gives
// the upper of the middle two: 10, 20, 30, 40 gives 30.
qint64 Median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

// A start that recovers the one leftover in `folder` (see the head of the file).
int Restore(const QString& folder)
{
    QElapsedTimer since;
    since.start();
    SystemClock clock;
    // This start's own journal is open in the same folder before the leftovers are taken, so the
    // test for exactly one leftover counts on its not being listed among them.
    std::unique_ptr<journal::Journal> journal = OpenJournal(folder, clock);
    if (!journal)
        return 2;
    std::vector<journal::LeftoverJournal> leftovers = journal::TakeLeftoverJournals(folder);
    journal::SettleRestores(leftovers, QDateTime::currentDateTime());
    if (leftovers.size() != 1) {
        std::fprintf(stderr, "%zu leftovers to offer\n", leftovers.size());
        return 2;
    }
    journal::JournalRead read = journal::ReadJournal(leftovers[0].path);
    std::printf("QUESTION %lld\n", static_cast<long long>(since.elapsed()));
    // Standard output is a pipe here and would be buffered: without the flush a SIGKILL would lose
    // the line, and the parent would report a kill before the question.
    std::fflush(stdout);
    channels::MemoryChannelPanel panel;
    journal::JournaledChannelPanel journaled(panel, *journal);
    const QString name = QFileInfo(leftovers[0].path).fileName();
    // The old journal is named in the new one before any point goes in, so that a restore cut
    // short can be told from a recording.
    journal->BeginRestore(name);
    // Series are numbered from 1 and the run's channels from 0. The points are moved out, so
    // read.run must not be used for them afterwards.
    for (int k = 1; k <= channels::kChannelCount; ++k)
        journaled.SeriesOf(k).ReplaceSorted(std::move(read.run.channels[static_cast<size_t>(k - 1)].points));
    // The order protects the data: the old journal is removed only once FinishRestore has
    // succeeded. A kill between the two leaves both journals, and SettleRestores has to bring them
    // down to one offer.
    if (!journal->FinishRestore(name, read.Damaged()) || !journal::Remove(leftovers[0])) {
        std::fprintf(stderr, "restore not made durable\n");
        return 2;
    }
    std::printf("RESTORED %lld\n", static_cast<long long>(since.elapsed()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

// A crashed program's journal in `folder` with `perChannel` points a channel.
QString MakeLeftover(const QString& folder, qint64 perChannel)
{
    SystemClock clock;
    QString error;
    std::unique_ptr<journal::Journal> journal = journal::Journal::Create(folder, clock, &error);
    if (!journal)
        return {};
    // Points are interleaved across the channels, as in a recording. Within a channel x rises by
    // 0.016 a step, so the series is sorted: i = 2 on channel 3 gives x = 0.035.
    for (qint64 i = 0; i < perChannel; ++i)
        for (int k = 1; k <= channels::kChannelCount; ++k)
            journal->Point(k, static_cast<double>(i * 16 + k) / 1000.0, static_cast<float>(std::sin(i * 0.001) * 100 + k));
    journal->Sync();
    return journal->Path();  // the journal goes without CloseAndRemove: a leftover
}

int RestoreKills(int runs, int timed, qint64 perChannel, quint32 seed, QTextStream& report)
{
    QTemporaryDir made;
    QElapsedTimer timer;
    timer.start();
    const QString leftover = MakeLeftover(made.path(), perChannel);
    if (leftover.isEmpty())
        return 2;
    // The expected hash comes from reading the leftover back, not from the generated values, so
    // the runs are judged only by what a restore changes.
    const journal::JournalRead original = journal::ReadJournal(leftover);
    const RunHash expected = HashOf(original.run);
    report << "leftover of " << original.run.PointCount() << " points, " << QFileInfo(leftover).size()
           << " bytes, made in " << timer.elapsed() << " ms\n";
    qint64 questionMs = -1, restoredMs = -1;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<qint64> questions, restores;
    for (int t = 0; t < timed; ++t) {
        if (!KillRestoreOnce(self, leftover, expected, -1, questionMs, restoredMs, report) || restoredMs < 0) {
            report << "the restore that was not killed failed\n";
            return 1;
        }
        report << "not killed: start to question " << questionMs << " ms, \"Да\" to restored "
               << restoredMs - questionMs << " ms\n";
        questions.push_back(questionMs);
        // Both times count from the child's start, so a question at 120 ms and a restore at 450 ms
        // make 330 ms for the restore itself.
        restores.push_back(restoredMs - questionMs);
    }
    if (timed > 1)
        report << "medians of " << timed << ": start to question " << Median(questions) << " ms, \"Да\" to restored "
               << Median(restores) << " ms\n";
    QRandomGenerator random(seed);
    int passed = 0;
    for (int r = 1; r <= runs; ++r) {
        // The last timed restore sets the range, so at least one must have run. With 450 ms the
        // moments lie from 0 to 649, which reaches before the question, into the restore and past
        // its end. The same seed repeats them only if that time is the same too.
        const int killAt = static_cast<int>(random.bounded(static_cast<quint32>(restoredMs + 200)));
        qint64 q = -1, done = -1;
        const bool ok = KillRestoreOnce(self, leftover, expected, killAt, q, done, report);
        passed += ok ? 1 : 0;
        // The stage is the last line seen from the child: a question at 120 ms and no RESTORED
        // line reads as "during the restore".
        report << "restore " << r << ": killed at " << killAt << " ms ("
               << (done >= 0 ? "after the restore" : q >= 0 ? "during the restore" : "before the question")
               << (q >= 0 ? QStringLiteral(", question at %1 ms").arg(q) : QString())
               << (done >= 0 ? QStringLiteral(", restored at %1 ms").arg(done) : QString()) << "): "
               << (ok ? "one whole run offered" : "FAILED") << "\n";
        report.flush();
    }
    report << runs << " restore kills, " << passed << " passed\n";
    return passed == runs ? 0 : 1;
}

}  // namespace rm9::killtest
