#pragma once

// rm9-journal-killtest's restore kills (see the head of main.cpp): the
// restore-mode child, the leftover it is given, and the parent's runs.

#include <QString>
#include <QTextStream>

namespace rm9::killtest {

// Restore mode: a start that recovers the one leftover in `folder`.
int Restore(const QString& folder);
// A crashed program's journal in `folder` with `perChannel` points a channel;
// its path, or empty.
QString MakeLeftover(const QString& folder, qint64 perChannel);
// `runs` restores killed at random moments after `timed` that are not; 0 when
// every one left exactly one whole run to offer.
int RestoreKills(int runs, int timed, qint64 perChannel, quint32 seed, QTextStream& report);

}  // namespace rm9::killtest
