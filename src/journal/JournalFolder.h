#pragma once

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <memory>
#include <vector>

namespace rm9::journal {

// The folder of the journals: QStandardPaths::AppLocalDataLocation + "/journal"
// (on Windows %LOCALAPPDATA%, never the roaming profile).
QString DefaultJournalFolder();

// "<folder>/journal-<time>-<pid>.rm9j" for a new journal; its lock is the
// same name + ".lock".
inline constexpr char kJournalSuffix[] = ".rm9j";
QString NewJournalPath(const QString& folder, const QDateTime& now, qint64 pid);
QString LockPathOf(const QString& journalPath);

// A journal left by a program that did not end normally, with its lock, now
// held by this program until the object goes.
struct LeftoverJournal {
    QString path;
    std::unique_ptr<QLockFile> lock;
};

// A journal that no running program holds but whose lock cannot be taken
// (a read-only folder, a full disk): it can be read, not moved or removed.
struct UntakenJournal {
    QString path;
    QString why;  // the system's words
};

// Every journal in `folder` whose lock is free (its program ended without
// removing it, or was killed), oldest first. Journals of running programs are
// left alone. Journals whose lock cannot be taken go to `untaken`, oldest
// first, when it is given.
std::vector<LeftoverJournal> TakeLeftoverJournals(const QString& folder, std::vector<UntakenJournal>* untaken = nullptr);

// Why nothing can be created in `folder`, in the system's words (a full disk,
// a read-only volume, no write permission); empty when a small file can be
// written there.
QString WhyNotWritable(const QString& folder);

// Moves a journal out of the way under a dated name that no program takes for
// a leftover ("<prefix>-<yyyy-MM-dd_HH-mm-ss>.rm9j-aside", a number added when
// taken) and drops its lock. Returns the new path; empty on failure, with the
// system's words in `why` when given.
QString SetAside(LeftoverJournal& journal, const QString& prefix, const QDateTime& when, QString* why = nullptr);

// Removes a leftover journal and its lock; on failure the system's words go
// to `why` when given.
bool Remove(LeftoverJournal& journal, QString* why = nullptr);

}  // namespace rm9::journal
