#pragma once

#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "journal/JournalFormat.h"

#include <QFile>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

namespace rm9::journal {

// This program's crash journal. Records are collected in memory and written
// to the file as one block a few times a second (kWriteMs), so a killed
// process loses at most that much; the file is made durable (fdatasync) at
// most once a second (kSyncMs) while points flow, and at once after a
// clearing, a load, a smoothing or the end of a run (RequestSync), never per
// point. The file is locked for as long as the journal is open: no other
// program takes it for a leftover.
class Journal : public QObject {
    Q_OBJECT
public:
    static constexpr int kWriteMs = 200;
    static constexpr qint64 kSyncMs = 1000;
    // A block is written early when this much waits (bounds the memory a big
    // load or smoothing takes on its way to the file).
    static constexpr qsizetype kBlockTarget = 256 * 1024;

    // Creates a new journal in `folder` (made if missing). Null on failure,
    // with the system's words in `error`.
    static std::unique_ptr<Journal> Create(const QString& folder, const Clock& clock, QString* error);
    ~Journal() override;

    QString Path() const { return file_.fileName(); }

    // Records (channel k = 1..8).
    void Point(int channel, double x, double y);
    void Cleared(int channel);
    void Replaced(int channel, const std::vector<channels::Point>& points);
    void YValues(int channel, qsizetype first, const std::vector<double>& ys);
    void Marked(int channel, bool marked);
    void Recording(bool on);
    void AutoSave(const QString& graphFileName, const QString& autoSaveText);

    // A leftover journal's run is put back into the channels: BeginRestore
    // before its points are recorded, FinishRestore once they are. Each writes
    // its record as the first of a block of its own; FinishRestore then makes
    // the file durable and returns true only when it is: the leftover
    // (`journalName`, its file name) may go from then on, not before.
    void BeginRestore(const QString& journalName);
    bool FinishRestore(const QString& journalName, bool sourceDamaged);

    // The panel whose marks and number labels are written with each block, and
    // readouts with each sync, when they have changed. Readouts change with
    // every measurement: once a second keeps them to about 110 bytes a second
    // for eight channels.
    void WatchPanel(const channels::ChannelPanel* panel) { watched_ = panel; }

    // Writes what waits as one block.
    void WriteBlock();
    // WriteBlock, then makes the file durable.
    void Sync();
    // Sync as soon as the current command has returned to the event loop
    // (several channels cleared or smoothed in one command give one sync).
    void RequestSync();
    // The write timer: WriteBlock, and Sync when kSyncMs have passed since the
    // last one (a sync with nothing written makes nothing durable).
    void Tick();

    // The end of a normal run: the file and its lock are removed.
    void CloseAndRemove();

    // A write or sync failure is reported once; the journal then stops.
    void SetErrorHandler(std::function<void(const QString&)> onError) { onError_ = std::move(onError); }
    bool Failed() const { return failed_; }
    int SyncCount() const { return syncCount_; }
    qint64 BytesWritten() const { return bytesWritten_; }

private:
    Journal(const Clock& clock, std::unique_ptr<QLockFile> lock);
    void WatchedTexts(bool withReadouts);
    void Fail(const QString& text);

    const Clock& clock_;
    std::unique_ptr<QLockFile> lock_;
    QFile file_;
    RecordEncoder encoder_;
    QTimer writeTimer_;
    QTimer syncSoon_;
    const channels::ChannelPanel* watched_ = nullptr;
    struct Shown {
        bool known = false;
        bool marked = false;
        QString label;
        QString readout;
    };
    std::array<Shown, channels::kChannelCount> shown_;
    std::function<void(const QString&)> onError_;
    qint64 lastSyncMs_ = 0;
    bool unsynced_ = false;
    bool unstampedPoints_ = false;  // points written since the last time record
    qint64 createdWallMs_ = 0;
    bool failed_ = false;
    int syncCount_ = 0;
    qint64 bytesWritten_ = 0;
};

}  // namespace rm9::journal
