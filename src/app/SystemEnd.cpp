// The orderly end when the system asks for it (the part both systems share;
// the watch itself is in SystemEndPosix.cpp / SystemEndWindows.cpp).
#include "app/SystemEnd.h"

#include "app/Session.h"
#include "channels/Series.h"
#include "journal/Journal.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace rm9::app {

bool HoldsPoints(channels::ChannelPanel& channels)
{
    for (int k = 1; k <= channels::kChannelCount; ++k)
        if (channels.SeriesOf(k).Count() > 0)
            return true;
    return false;
}

void SystemEnd::SetTargets(Session* session, const QWidget* mainWindow, journal::Journal* journal)
{
    session_ = session;
    mainWindow_ = mainWindow;
    journal_ = journal;
    if (requested_ && session_)
        QMetaObject::invokeMethod(this, &SystemEnd::EndNow, Qt::QueuedConnection);
}

void SystemEnd::Request()
{
    requested_ = true;
    if (session_)
        EndNow();
}

void SystemEnd::SaveNow()
{
    if (!session_)
        return;
    if (const QString error = session_->SaveIonState(); !error.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(error));
    if (journal_)
        journal_->Sync();
}

void SystemEnd::EndNow()
{
    if (ended_ || !session_)
        return;
    ended_ = true;
    if (journal_)  // nobody is left to read a box
        journal_->SetErrorHandler([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    SaveNow();
    if (journal_) {
        // A journal that failed is kept too: what it holds may be all there is.
        journalKept_ = HoldsPoints(session_->Channels()) || journal_->Failed();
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
