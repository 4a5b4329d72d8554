// The orderly end when the system asks for it (the part both systems share;
// the watch itself is in SystemEndPosix.cpp / SystemEndWindows.cpp).
#include "app/SystemEnd.h"

#include "app/MainWindow.h"
#include "channels/Series.h"
#include "journal/Journal.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace rm9::app {

bool HoldsPoints(MainWindow& window)
{
    for (int k = 1; k <= channels::kChannelCount; ++k)
        if (window.Channels().SeriesOf(k).Count() > 0)
            return true;
    return false;
}

void SystemEnd::SetTargets(MainWindow* window, journal::Journal* journal)
{
    window_ = window;
    journal_ = journal;
    if (requested_ && window_)
        QMetaObject::invokeMethod(this, &SystemEnd::EndNow, Qt::QueuedConnection);
}

void SystemEnd::Request()
{
    requested_ = true;
    if (window_)
        EndNow();
}

void SystemEnd::SaveNow()
{
    if (!window_)
        return;
    if (const QString error = window_->SaveIonState(); !error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    if (journal_)
        journal_->Sync();
}

void SystemEnd::EndNow()
{
    if (ended_ || !window_)
        return;
    ended_ = true;
    if (journal_)  // nobody is left to read a box
        journal_->SetErrorHandler([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    SaveNow();
    if (journal_) {
        // A journal that failed is kept too: what it holds may be all there is.
        journalKept_ = HoldsPoints(*window_) || journal_->Failed();
        if (!journalKept_)
            journal_->CloseAndRemove();
    }
    // Also ends a nested loop (a box) that is open; the queued exit ends the
    // main loop should it only start after that. Without a running loop an
    // exit now would only make every later loop return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void SystemEnd::AfterEventLoop()
{
    if (!ended_ && journal_)
        journal_->CloseAndRemove();
}

}  // namespace rm9::app
