#include "journal/Journal.h"

#include "common/SaveFile.h"
#include "journal/JournalFolder.h"
#include "journal/JournalSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace rm9::journal {
namespace {

// Y values go in records of at most this many, so no record nears the block limit.
constexpr qsizetype kYValuesPerRecord = 65536;

}  // namespace

Journal::Journal(const Clock& clock, std::unique_ptr<QLockFile> lock)
    : clock_(clock), lock_(std::move(lock))
{
    // The timer is only configured here; Create starts it once the header is on disk.
    writeTimer_.setInterval(kWriteMs);
    connect(&writeTimer_, &QTimer::timeout, this, &Journal::Tick);
    syncSoon_.setSingleShot(true);
    syncSoon_.setInterval(0);
    connect(&syncSoon_, &QTimer::timeout, this, &Journal::Sync);
}

std::unique_ptr<Journal> Journal::Create(const QString& folder, const Clock& clock, QString* error)
{
    if (!QDir().mkpath(folder)) {
        // The cause is in the nearest folder that exists.
        QString parent = folder;
        while (!QFileInfo(parent).isDir() && QFileInfo(parent).dir().path() != parent)
            parent = QFileInfo(parent).dir().path();
        const QString why = WhyNotWritable(parent);
        *error = QStringLiteral("нельзя создать папку %1").arg(QDir::toNativeSeparators(folder))
                 + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
        return nullptr;
    }
    // Time and process id make the name; a leftover of the same name (a
    // process id used again within the same millisecond) is never reused.
    const QString first = NewJournalPath(folder, clock.Now(), QCoreApplication::applicationPid());
    QString path = first;
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(LockPathOf(path)); ++n)
        path = first.chopped(int(sizeof kJournalSuffix) - 1) + QStringLiteral("-%1").arg(n) + QLatin1String(kJournalSuffix);
    auto lock = std::make_unique<QLockFile>(LockPathOf(path));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Another program's lock is the rare case: most often the folder
        // cannot be written at all, and the message says why.
        const QString why = lock->error() == QLockFile::LockFailedError
                                ? QString()
                                : WhyNotWritable(folder);
        *error = why.isEmpty() ? QStringLiteral("нельзя заблокировать %1").arg(QDir::toNativeSeparators(LockPathOf(path)))
                               : QStringLiteral("нельзя записать в папку %1: %2").arg(QDir::toNativeSeparators(folder), why);
        return nullptr;
    }
    std::unique_ptr<Journal> journal(new Journal(clock, std::move(lock)));
    QFile& file = journal->file_;
    file.setFileName(path);
    const qint64 createdWallMs = clock.Now().toMSecsSinceEpoch();
    const QByteArray header = HeaderBytes(createdWallMs);
    QString failure;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        failure = file.errorString();
    else if (failure = WriteToFile(file, header); failure.isEmpty())
        failure = SyncFile(file);
    if (!failure.isEmpty()) {
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + failure;
        file.remove();
        return nullptr;
    }
    SyncFolder(folder);  // the new name is durable only once its folder is
    journal->bytesWritten_ = header.size();
    journal->createdWallMs_ = createdWallMs;
    journal->lastSyncMs_ = clock.MonotonicMs();
    journal->writeTimer_.start();
    return journal;
}

Journal::~Journal()
{
    if (file_.isOpen()) {
        // Not a normal end (CloseAndRemove was not called): keep what is known.
        WriteBlock();
        file_.close();
    }
}

void Journal::Point(int channel, double x, double y)
{
    if (failed_)
        return;
    encoder_.Point(channel, x, y);
    if (encoder_.Size() >= kBlockTarget)
        WriteBlock();
}

void Journal::Cleared(int channel)
{
    if (failed_)
        return;
    encoder_.Cleared(channel, clock_.Now().toMSecsSinceEpoch());
    RequestSync();
}

void Journal::Replaced(int channel, const std::vector<channels::Point>& points)
{
    if (failed_)
        return;
    // A replacement is recorded as a clearing followed by its points in order, which may spread
    // over several blocks.
    encoder_.Cleared(channel, clock_.Now().toMSecsSinceEpoch());
    for (const channels::Point& p : points)
        Point(channel, p.x, p.y);
    RequestSync();
}

void Journal::YValues(int channel, qsizetype first, const std::vector<double>& ys)
{
    if (failed_)
        return;
    const auto n = static_cast<qsizetype>(ys.size());
    // 150000 values give records starting at first, first + 65536 and first + 131072, the last
    // holding 18928. An empty vector adds no record.
    for (qsizetype at = 0; at < n; at += kYValuesPerRecord) {
        encoder_.YValues(channel, first + at, ys.data() + at, std::min(kYValuesPerRecord, n - at));
        if (encoder_.Size() >= kBlockTarget)
            WriteBlock();
    }
    RequestSync();
}

void Journal::Marked(int channel, bool marked)
{
    if (failed_)
        return;
    // Channels count from 1, the array from 0. `known` lets the first state through even when it
    // is unmarked, which would otherwise equal the default.
    Shown& s = shown_[static_cast<size_t>(channel - 1)];
    if (s.known && s.marked == marked)
        return;
    s.known = true;
    s.marked = marked;
    encoder_.Marked(channel, marked);
}

void Journal::Recording(bool on)
{
    if (failed_)
        return;
    encoder_.Recording(on);
    if (!on)
        RequestSync();  // the end of a run
}

void Journal::AutoSave(const QString& graphFileName, const QString& autoSaveText)
{
    if (failed_)
        return;
    encoder_.AutoSave(graphFileName, autoSaveText);
}

void Journal::BeginRestore(const QString& journalName)
{
    if (failed_)
        return;
    WriteBlock();
    encoder_.RestoringFrom(journalName);
    WriteBlock();
}

bool Journal::FinishRestore(const QString& journalName, bool sourceDamaged)
{
    if (failed_ || !file_.isOpen())
        return false;
    WriteBlock();  // the restored points first: the record comes after all of them
    encoder_.RestoreComplete(journalName, sourceDamaged);
    Sync();
    return !failed_;
}

void Journal::WatchedTexts(bool withReadouts)
{
    if (!watched_)
        return;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        Marked(k, watched_->IsMarked(k));
        Shown& s = shown_[static_cast<size_t>(k - 1)];
        const QString label = watched_->NumberLabel(k);
        if (label != s.label) {
            s.label = label;
            encoder_.NumberLabel(k, label);
        }
        if (!withReadouts)
            continue;
        const QString readout = watched_->Readout(k);
        if (readout != s.readout) {
            s.readout = readout;
            encoder_.Readout(k, readout);
        }
    }
}

void Journal::WriteBlock()
{
    if (failed_ || !file_.isOpen())
        return;
    WatchedTexts(false);
    if (encoder_.IsEmpty())
        return;
    unstampedPoints_ = unstampedPoints_ || encoder_.HasPoints();
    const QByteArray block = encoder_.TakeBlock();
    if (const QString failure = WriteToFile(file_, block); !failure.isEmpty()) {
        Fail(failure);
        return;
    }
    bytesWritten_ += block.size();
    unsynced_ = true;
}

void Journal::Sync()
{
    syncSoon_.stop();
    if (failed_ || !file_.isOpen())
        return;
    WatchedTexts(true);
    // When the points were recorded, for the question after a crash (the
    // file's own time is that of any later write or copy): once a sync, so
    // that the journal stays near six bytes a point.
    const bool stamp = unstampedPoints_ || encoder_.HasPoints();
    if (stamp)
        encoder_.WrittenAt(clock_.Now().toMSecsSinceEpoch() - createdWallMs_);
    WriteBlock();
    if (stamp && !failed_)
        unstampedPoints_ = false;
    if (failed_ || !unsynced_)
        return;
    if (const QString failure = SyncFile(file_); !failure.isEmpty()) {
        Fail(failure);
        return;
    }
    unsynced_ = false;
    ++syncCount_;
    lastSyncMs_ = clock_.MonotonicMs();
}

void Journal::RequestSync()
{
    if (!syncSoon_.isActive())
        syncSoon_.start();
}

void Journal::Tick()
{
    WriteBlock();
    // Sync writes the readouts first, so it also runs when only they changed;
    // it makes nothing durable when nothing was written.
    if (clock_.MonotonicMs() - lastSyncMs_ >= kSyncMs)
        Sync();
}

void Journal::CloseAndRemove()
{
    // The file is closed before removal because Windows does not normally delete an open one, and
    // the lock goes last so that the journal is never seen unlocked. Records still waiting in
    // memory are dropped.
    writeTimer_.stop();
    syncSoon_.stop();
    if (file_.isOpen())
        file_.close();
    file_.remove();
    lock_->unlock();
}

void Journal::Fail(const QString& text)
{
    // Set before the handler runs, so that anything the handler sets off finds the journal already
    // stopped.
    failed_ = true;
    writeTimer_.stop();
    syncSoon_.stop();
    if (onError_)
        onError_(QStringLiteral("Журнал записи %1 не пишется (%2); данные записи не защищены от сбоя.")
                     .arg(QDir::toNativeSeparators(file_.fileName()), text));
}

}  // namespace rm9::journal
