#pragma once
// Restores that a crash interrupted, settled before leftovers are offered.

#include "journal/JournalFolder.h"

#include <QStringList>
#include <vector>

namespace rm9::journal {

// What SettleRestores did, for the user: each entry a path (native separators
// are the caller's business).
struct SettledRestores {
    QStringList sourcesRemoved;  // their runs are whole and durable in a copy
    QStringList sourcesAside;    // the same, but they had damage: kept aside
    QStringList partialCopies;   // a copy whose restore did not finish, set aside
    struct Failure {
        QString path;
        QString why;  // the system's words
    };
    std::vector<Failure> failures;  // could be neither removed nor set aside
};

// A journal that a restore was writing into (see Journal::BeginRestore) is a
// copy of its source while that source is still a leftover. Exactly one of the
// two is left to offer:
// - the copy's restore finished (its record is durable) and the copy has no
//   damage: the source goes (removed, or set aside as "damaged-…" when it had
//   damage); the copy stays, with whatever was recorded after the restore;
// - the restore did not finish: the copy is set aside as "partial-…" (it holds
//   nothing the source lacks) and the source is offered again.
// A copy whose source is gone is an ordinary leftover. Journals of format 1
// and 2 are never copies. `leftovers` keeps its order.
SettledRestores SettleRestores(std::vector<LeftoverJournal>& leftovers, const QDateTime& now);

}  // namespace rm9::journal
