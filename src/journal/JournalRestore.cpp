// Settling restores that a crash interrupted (see JournalRestore.h).
#include "journal/JournalRestore.h"

#include "journal/JournalReader.h"

#include <QFileInfo>
#include <map>

namespace rm9::journal {
namespace {

struct CopyOf {
    QString source;  // file name
    bool complete = false;
    bool sourceDamaged = false;
    bool damaged = false;
};

}  // namespace

SettledRestores SettleRestores(std::vector<LeftoverJournal>& leftovers, const QDateTime& now)
{
    // Decided on the list as it was, so that a chain of copies (a copy
    // restored again and killed) settles the same in any order.
    std::map<QString, size_t> byName;
    std::map<size_t, CopyOf> copies;
    for (size_t i = 0; i < leftovers.size(); ++i) {
        byName[QFileInfo(leftovers[i].path).fileName()] = i;
        const JournalRead marks = ReadJournal(leftovers[i].path, {}, ReadDepth::RestoreRecords);
        if (marks.outcome == ReadOutcome::Ok && !marks.run.restoringFrom.isEmpty())
            copies[i] = {marks.run.restoringFrom, marks.run.restoreComplete, marks.run.restoredSourceDamaged,
                         marks.Damaged()};
    }
    std::map<size_t, QString> goes;  // index -> "" (remove) or the aside prefix
    for (const auto& [copy, info] : copies) {
        const auto source = byName.find(info.source);
        if (source == byName.end() || source->second == copy)
            continue;
        if (info.complete && !info.damaged)
            goes[source->second] = info.sourceDamaged ? QStringLiteral("damaged") : QString();
        else if (!info.complete)
            goes[copy] = QStringLiteral("partial");
        // A finished copy with damage of its own: both stay, nothing is lost.
    }
    SettledRestores settled;
    std::vector<LeftoverJournal> left;
    for (size_t i = 0; i < leftovers.size(); ++i) {
        const auto it = goes.find(i);
        if (it == goes.end()) {
            left.push_back(std::move(leftovers[i]));
            continue;
        }
        LeftoverJournal& journal = leftovers[i];
        const QString path = journal.path;
        QString why;
        if (it->second.isEmpty()) {
            if (Remove(journal, &why))
                settled.sourcesRemoved << path;
            else
                settled.failures.push_back({path, why});
            continue;
        }
        if (const QString aside = SetAside(journal, it->second, now, &why); !aside.isEmpty())
            (it->second == QLatin1String("partial") ? settled.partialCopies : settled.sourcesAside) << aside;
        else
            settled.failures.push_back({path, why});
    }
    leftovers = std::move(left);
    return settled;
}

}  // namespace rm9::journal
