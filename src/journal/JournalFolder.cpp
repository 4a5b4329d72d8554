#include "journal/JournalFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace rm9::journal {

QString DefaultJournalFolder()
{
    // The local, not the roaming, place: a journal may grow to hundreds of
    // megabytes and belongs to this computer. (On Linux and macOS both names
    // give the same folder.)
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/journal");
}

QString NewJournalPath(const QString& folder, const QDateTime& now, qint64 pid)
{
    // The multi-argument arg() fills its places in one pass, so a folder name that itself contains
    // %2 is left as it is.
    return QStringLiteral("%1/journal-%2-%3%4")
        .arg(folder, now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), QString::number(pid),
             QLatin1String(kJournalSuffix));
}

QString LockPathOf(const QString& journalPath)
{
    return journalPath + QStringLiteral(".lock");
}

QString WhyNotWritable(const QString& folder)
{
    QFile probe(QStringLiteral("%1/.rm9-probe-%2").arg(folder).arg(QCoreApplication::applicationPid()));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return probe.errorString();
    // A file can be made without a free block: a write says whether the disk is full.
    const QString why = probe.write("x", 1) == 1 && probe.flush() ? QString() : probe.errorString();
    probe.close();
    probe.remove();
    return why;
}

namespace {

// A lock file without a process id: no running program holds it once it is
// older than the moment between a lock's creation and its first write.
constexpr qint64 kEmptyLockSeconds = 10;

// A lock file that names no process and no program can still be writing:
// one a power cut left empty, or one this program just failed to write (a
// full disk; Qt leaves it on Windows). QLockFile would take either for held
// for ever and the journal would never be offered again.
bool RemoveEmptyLock(const QString& lockPath, bool justFailedHere)
{
    const QFileInfo info(lockPath);
    if (!info.exists() || info.size() != 0)
        return false;
    if (!justFailedHere && info.lastModified().secsTo(QDateTime::currentDateTime()) < kEmptyLockSeconds)
        return false;
    return QFile::remove(lockPath);
}

// The journal's lock for this program, or null; `error` says why not.
std::unique_ptr<QLockFile> TryLock(const QString& journalPath, QLockFile::LockError& error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto lock = std::make_unique<QLockFile>(LockPathOf(journalPath));
        // No time limit: a running program's lock is never stale, however old;
        // the lock of a process that is gone is taken over.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            return lock;
        error = lock->error();
        lock.reset();
        if (!RemoveEmptyLock(LockPathOf(journalPath), error != QLockFile::LockFailedError)
            || error != QLockFile::LockFailedError)
            return nullptr;  // once removed, one more try (an empty lock of old)
    }
    return nullptr;
}

}  // namespace

std::vector<LeftoverJournal> TakeLeftoverJournals(const QString& folder, std::vector<UntakenJournal>* untaken)
{
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + QLatin1String(kJournalSuffix)},
                                                     QDir::Files | QDir::Hidden);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    // Where nothing can be written, a journal whose lock file is missing or
    // empty is held by no program, and trying to lock it would only leave an
    // empty lock behind (Qt on Windows keeps it open until the process ends).
    const QString notWritable = files.isEmpty() ? QString() : WhyNotWritable(folder);
    std::vector<LeftoverJournal> leftovers;
    for (const QFileInfo& info : files) {
        const QFileInfo lockInfo(LockPathOf(info.filePath()));
        if (!notWritable.isEmpty() && (!lockInfo.exists() || lockInfo.size() == 0)) {
            if (untaken)
                untaken->push_back({info.filePath(), notWritable});
            continue;
        }
        QLockFile::LockError error = QLockFile::NoError;
        std::unique_ptr<QLockFile> lock = TryLock(info.filePath(), error);
        if (!lock) {
            // LockFailedError: a running program holds it. Any other error: no
            // program does, but this one cannot write the lock.
            if (untaken && error != QLockFile::LockFailedError && QFileInfo::exists(info.filePath())) {
                QString why = notWritable;
                if (why.isEmpty())
                    why = QStringLiteral("нельзя заблокировать %1").arg(QDir::toNativeSeparators(LockPathOf(info.filePath())));
                untaken->push_back({info.filePath(), why});
            }
            continue;
        }
        // Its program may have removed it between the listing and the lock.
        if (!QFileInfo::exists(info.filePath()))
            continue;
        leftovers.push_back({info.filePath(), std::move(lock)});
    }
    return leftovers;
}

QString SetAside(LeftoverJournal& journal, const QString& prefix, const QDateTime& when, QString* why)
{
    const QFileInfo info(journal.path);
    const QString base = info.dir().filePath(prefix + QLatin1Char('-')
                                             + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString target = base + QStringLiteral(".rm9j-aside");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral("-%1.rm9j-aside").arg(n);
    QFile file(journal.path);
    if (!file.rename(target)) {
        // Qt's words for a failed rename are its own; the folder's state says why.
        if (why) {
            *why = WhyNotWritable(info.path());
            if (why->isEmpty())
                *why = file.errorString();
        }
        return QString();
    }
    journal.lock.reset();  // unlocks and removes the lock file
    journal.path = target;
    return target;
}

bool Remove(LeftoverJournal& journal, QString* why)
{
    QFile file(journal.path);
    const bool removed = file.remove();
    if (!removed && why)
        *why = file.errorString();
    journal.lock.reset();
    return removed;
}

}  // namespace rm9::journal
