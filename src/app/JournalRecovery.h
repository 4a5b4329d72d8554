#pragma once

#include "common/Prompts.h"
#include "journal/JournalFormat.h"
#include "journal/JournalFolder.h"

#include <QString>
#include <functional>

class QWidget;

namespace rm9::journal {
class Journal;
}

namespace rm9::app {

class MainWindow;

// "run5.g01" -> "run5_восст.g01": the graph file name under which recovered
// channels are saved, beside the armed one.
QString RecoveredGraphFileName(const QString& graphFileName);

// Offers, once each, the journals in `folder` left by programs that did not
// end normally: "Восстановить данные записи, прерванной <date time>? (N точек)".
// "Да" puts the channels back into the window as they were at the journal's
// last whole block (points, marks, labels, readouts, the graph file name and
// the automatic-save field; the recording stays stopped) and, when the
// automatic save was armed, saves the marked channels under
// RecoveredGraphFileName() and says where. "Нет" keeps the journal aside
// under a dated name and says where. A file that is not a journal is set aside
// with a message. A journal with damage (passed over by the reader) says so in
// the question and is set aside as "damaged-…" whatever the answer, and also
// when nothing in it could be read: it is never removed.
// `currentJournal` (the window's own journal, or null) records what is put
// back; the old journal goes only once that record is durable there (see
// Journal::FinishRestore), and a restore that a crash interrupted is settled
// first (SettleRestores): each run is offered once, never twice.
// A journal whose lock cannot be taken (a read-only folder, a full disk) is
// offered all the same, read only: the question says it stays where it is and
// why; it is neither removed nor set aside.
// Once a run is put back, the other leftovers are left for the next start
// (a second "Да" would replace the first run in the channels after its journal
// had gone), and the user is told so.
// `ending`: the system asks the program to end (SystemEnd). A question it
// interrupts is no answer: the journal stays a leftover for the next start and
// nothing more is asked.
void OfferLeftoverJournals(const QString& folder, MainWindow& window, Prompts& prompts,
                           journal::Journal* currentJournal, QWidget* progressParent = nullptr,
                           const std::function<bool()>& ending = {});

// Puts a recovered run into the window; the recording stays stopped. Channels
// recorded since the run's clearing keep their clock time: that clearing's
// becomes the time origin (RecoveredRun::timeOriginWallMs).
void RestoreRun(MainWindow& window, journal::RecoveredRun run);

}  // namespace rm9::app
