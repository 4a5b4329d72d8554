#pragma once

// The program's data side behind the main window: it owns the serial link,
// the frame decoder, the dispatch, the recording run, the graph files, the
// crash journal's view of the channels, the sleep guard and the disk-space
// watch. Bytes flow one way, port -> link -> decoder -> dispatch -> channels,
// and the session tells its window only the texts it shows (SessionView) and
// that the recording changed (RecordingChanged). The window owns no part of
// this road; it shows the session and forwards the user's commands to it.

#include "acquisition/AcquisitionState.h"
#include "acquisition/Dispatcher.h"
#include "acquisition/IntervalTimer.h"
#include "acquisition/RecordingRun.h"
#include "acquisition/RunSpace.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/Prompts.h"
#include "common/StatusPanels.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <memory>

namespace rm9::files {
class GraphFiles;
}
namespace rm9::journal {
class Journal;
class JournaledChannelPanel;
}
namespace rm9::link {
class FrameDecoder;
class Port;
class SerialLink;
}
namespace rm9::table {
class MeasurementTable;
}
namespace rm9::sensorarray {
class IonStore;
}

namespace rm9::app {

class SleepGuard;
class SleepInhibitor;

// What the session works with; the program passes the real ones, tests fakes.
struct SessionServices {
    Prompts& prompts;
    const Clock& clock;
    link::Port& port;
    table::MeasurementTable& table;
    sensorarray::IonStore& ionStore;
    // The crash journal, when the program keeps one.
    journal::Journal* journal = nullptr;
    // The free space of a folder's volume; empty: the system's.
    acquisition::FreeSpaceProbe freeSpace = {};
    // Holds sleep off while a run records on an open port; null: nothing is asked.
    SleepInhibitor* sleepInhibitor = nullptr;
};

// The texts the session's data change, as its window shows them: status bar
// panels (decoder), the reading (dispatch), the run's captions and the
// automatic-save field. DeliveryDecoded comes after each delivery of the
// port's bytes: the display frame those bytes asked for may be drawn now.
class SessionView : public StatusPanels, public acquisition::ReadingDisplay {
public:
    virtual void SetStartStopCaption(const QString& text) = 0;
    virtual void SetWindowCaption(const QString& text) = 0;
    // The caption while a run records (its countdown, about once per
    // measurement): it may reach the screen at a slower pace, always the latest.
    virtual void SetCountdownCaption(const QString& text) { SetWindowCaption(text); }
    virtual void SetAutoSaveText(const QString& text) = 0;
    virtual void DeliveryDecoded() = 0;
};

class Session final : public QObject, private acquisition::RunView {
    Q_OBJECT
public:
    // rows: the window's eight channel rows. Every caller reaches them only
    // through Channels(), which writes to the journal when there is one.
    Session(SessionServices services, channels::ChannelPanel& rows, SessionView& view,
            QObject* parent = nullptr);
    ~Session() override;

    // The channels as every command sees them.
    channels::ChannelPanel& Channels() { return *channels_; }
    const channels::ChannelPanel& Channels() const { return *channels_; }
    acquisition::AcquisitionState& State() { return state_; }
    acquisition::RecordingRun& Run() { return *run_; }
    acquisition::Dispatcher& Dispatch() { return *dispatcher_; }
    files::GraphFiles& GraphFiles() { return *graphFiles_; }
    link::FrameDecoder& Decoder() { return *decoder_; }
    link::SerialLink& Link() { return *link_; }
    QString WorkDir() const { return workDir_; }

    // The data side's start-up steps: work folder, state file, decoder,
    // speed, interval gate.
    void Start(const QString& startDirectory);
    // Opens `device` at the current speed and clears the graphs; a device
    // that cannot be opened is told in an error box (false).
    bool Connect(const QString& device);
    void Disconnect();
    void SetBaudRate(int baudRate);
    // The port's bytes: the decoder, and through it the dispatch.
    void ReceiveBytes(QByteArrayView bytes);
    // "Чтение", "Запись", "Файл": the graph files and the automatic save.
    void LoadGraphFile();
    void SaveGraphFiles();
    void ChooseAutoSaveFile();
    // Saves the sensor-array store to ion_c.dsk in the work folder: empty, or
    // the text of the error box that tells why it failed.
    QString SaveIonState();
    // The window goes: sleep is let go and the disk-space watch stops.
    void End();

Q_SIGNALS:
    // A run started or stopped.
    void RecordingChanged(bool recording);

private:
    void MakeRoad();
    void MakeRunWatch();
    // The run's recording state to the sleep guard and the disk-space watch.
    void FollowRecording();
    acquisition::RunSpaceFigures RunSpace() const;
    // The graph file name and the automatic-save field, to the journal.
    void NoteAutoSave();

    // RunView
    void SetStartStopCaption(const QString& text) override;
    void SetWindowCaption(const QString& text) override;
    void SetApplicationTitle(const QString& text) override;
    void SetAutoSaveText(const QString& text) override;
    void RunSwitched(bool recording) override;

    SessionServices services_;
    SessionView& view_;
    QChar separator_;
    QString workDir_;
    QString autoSaveText_;
    int baudRate_ = 9600;

    acquisition::AcquisitionState state_;
    std::unique_ptr<journal::JournaledChannelPanel> journaledChannels_;
    channels::ChannelPanel* channels_ = nullptr;
    std::unique_ptr<acquisition::QtIntervalTimer> intervalTimer_;
    std::unique_ptr<files::GraphFiles> graphFiles_;
    std::unique_ptr<acquisition::RecordingRun> run_;
    std::unique_ptr<acquisition::Dispatcher> dispatcher_;
    std::unique_ptr<link::FrameDecoder> decoder_;
    std::unique_ptr<link::SerialLink> link_;
    std::unique_ptr<SleepGuard> sleepGuard_;
    std::unique_ptr<acquisition::QtIntervalTimer> spaceTimer_;
    std::unique_ptr<acquisition::RunSpaceWatch> spaceWatch_;
};

}  // namespace rm9::app
