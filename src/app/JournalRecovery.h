#pragma once

#include "common/Prompts.h"
#include "journal/JournalFormat.h"
#include "journal/JournalFolder.h"

#include <QString>

class QWidget;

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
// `currentJournalKeepsData`: the window's own journal now holds what was put
// back, so an undamaged old one may go.
void OfferLeftoverJournals(const QString& folder, MainWindow& window, Prompts& prompts,
                           bool currentJournalKeepsData, QWidget* progressParent = nullptr);

// Puts a recovered run into the window; the recording stays stopped.
void RestoreRun(MainWindow& window, journal::RecoveredRun run);

}  // namespace rm9::app
