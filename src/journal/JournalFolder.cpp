#include "journal/JournalFolder.h"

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
    return QStringLiteral("%1/journal-%2-%3%4")
        .arg(folder, now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")), QString::number(pid),
             QLatin1String(kJournalSuffix));
}

QString LockPathOf(const QString& journalPath)
{
    return journalPath + QStringLiteral(".lock");
}

std::vector<LeftoverJournal> TakeLeftoverJournals(const QString& folder)
{
    QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + QLatin1String(kJournalSuffix)},
                                                     QDir::Files | QDir::Hidden);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    std::vector<LeftoverJournal> leftovers;
    for (const QFileInfo& info : files) {
        auto lock = std::make_unique<QLockFile>(LockPathOf(info.filePath()));
        // No time limit: a running program's lock is never stale, however old;
        // the lock of a process that is gone is taken over.
        lock->setStaleLockTime(0);
        if (!lock->tryLock(0))
            continue;
        // Its program may have removed it between the listing and the lock.
        if (!QFileInfo::exists(info.filePath()))
            continue;
        leftovers.push_back({info.filePath(), std::move(lock)});
    }
    return leftovers;
}

QString SetAside(LeftoverJournal& journal, const QString& prefix, const QDateTime& when)
{
    const QFileInfo info(journal.path);
    const QString base = info.dir().filePath(prefix + QLatin1Char('-')
                                             + when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")));
    QString target = base + QStringLiteral(".rm9j-aside");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = base + QStringLiteral("-%1.rm9j-aside").arg(n);
    if (!QFile::rename(journal.path, target))
        return QString();
    journal.lock.reset();  // unlocks and removes the lock file
    journal.path = target;
    return target;
}

bool Remove(LeftoverJournal& journal)
{
    const bool removed = QFile::remove(journal.path);
    journal.lock.reset();
    return removed;
}

}  // namespace rm9::journal
