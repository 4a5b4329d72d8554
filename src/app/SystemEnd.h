#pragma once
// Ending the program when the system asks for it: SIGTERM, SIGINT or SIGHUP on
// POSIX (logout, shutdown, Ctrl+C, a closed terminal), the session's end on
// Windows. The end is the one a user expects there: the sensor-array store is
// saved as at a normal close of the main window, the crash journal is made
// durable and kept while the channels hold points (the next start offers
// them), removed otherwise, and the event loop ends with 0. No box is shown:
// nobody is left to answer it.

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace rm9::channels {
class ChannelPanel;
}
namespace rm9::journal {
class Journal;
}

namespace rm9::app {

class Session;

class SystemEnd : public QObject {
    Q_OBJECT
public:
    SystemEnd();
    ~SystemEnd() override;

    // Starts watching for the system's requests (made once, before the windows
    // exist: a request that comes early waits for the event loop). False with
    // the system's words in `error` when the watch cannot be set up.
    bool Watch(QString* error);
    // What the end acts on: the session saves the store and its channels tell
    // whether points are held; the main window, shown while the program runs
    // (a quit after its close is the normal end). A request is answered only
    // once the session is set.
    void SetTargets(Session* session, const QWidget* mainWindow, journal::Journal* journal);

    // The orderly end (what a request runs): runs once.
    void EndNow();
    // The store saved and the journal made durable, the program carrying on
    // (the session may still be cancelled); an error goes to stderr.
    void SaveNow();
    // After the event loop: a normal end removes the journal (the user had the
    // chance to save); after EndNow the journal stays as EndNow left it.
    void AfterEventLoop();

    bool Ended() const { return ended_; }
    bool JournalKept() const { return journalKept_; }

private:
    // A request from the watch: the end now, or once the session is set.
    void Request();

    struct Platform;
    std::unique_ptr<Platform> platform_;
    Session* session_ = nullptr;
    const QWidget* mainWindow_ = nullptr;
    journal::Journal* journal_ = nullptr;
    bool requested_ = false;
    bool ended_ = false;
    bool journalKept_ = false;
};

// The channels hold points that may not be saved anywhere else. Graph files
// are not tracked against the channels, so any point counts.
bool HoldsPoints(channels::ChannelPanel& channels);

}  // namespace rm9::app
