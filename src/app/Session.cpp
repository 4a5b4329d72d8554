// The session: the road of the data from the port to the channels, and what
// watches over a run (see Session.h).
#include "app/Session.h"

#include "app/QtPrompts.h"
#include "app/SleepGuard.h"
#include "common/Command.h"
#include "common/LocaleText.h"
#include "common/SaveFile.h"
#include "files/GraphFiles.h"
#include "journal/Journal.h"
#include "journal/JournaledChannelPanel.h"
#include "link/FrameDecoder.h"
#include "link/SerialLink.h"
#include "sensorarray/IonStore.h"
#include "table/MeasurementTable.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace rm9::app {

Session::Session(SessionServices services, channels::ChannelPanel& rows, SessionView& view, QObject* parent)
    : QObject(parent), services_(std::move(services)), view_(view), separator_(SystemDecimalSeparator())
{
    channels_ = &rows;
    if (services_.journal) {
        journaledChannels_ = std::make_unique<journal::JournaledChannelPanel>(rows, *services_.journal);
        channels_ = journaledChannels_.get();
        services_.journal->SetErrorHandler([this](const QString& text) { services_.prompts.Error(text); });
    }
    MakeRoad();
    MakeRunWatch();
    state_.timeOriginMs = services_.clock.MonotonicMs();
}

Session::~Session()
{
    if (services_.journal)
        services_.journal->SetErrorHandler({});
}

// Port -> link -> decoder -> dispatch -> channels, table and sensor array.
void Session::MakeRoad()
{
    intervalTimer_ = std::make_unique<acquisition::QtIntervalTimer>([this] { dispatcher_->OnIntervalTimeout(); });
    graphFiles_ = std::make_unique<files::GraphFiles>(*channels_, services_.prompts, separator_);
    acquisition::RunView& runView = *this;
    run_ = std::make_unique<acquisition::RecordingRun>(
        state_, *channels_, services_.table, runView, services_.clock,
        [this](int k) { graphFiles_->WriteChannel(k); }, separator_);
    dispatcher_ = std::make_unique<acquisition::Dispatcher>(
        state_, view_, *channels_, services_.table, *intervalTimer_, services_.clock,
        acquisition::Dispatcher::Hooks{
            [this](quint8 c, double v) { services_.ionStore.StoreMeasurement(c, v); },
            [this](double e) { run_->CountdownStep(e); }},
        separator_);
    decoder_ = std::make_unique<link::FrameDecoder>(
        view_, services_.prompts, services_.clock,
        [this](const Measurement& m) { dispatcher_->Dispatch(m); });
    link_ = std::make_unique<link::SerialLink>(
        services_.port, services_.prompts, [this](QByteArrayView bytes) { ReceiveBytes(bytes); });
    // A frame cut by a lost device, a speed change or an overflow is dropped,
    // not joined to the bytes after the break.
    link_->SetGapHandler([this] { decoder_->Reset(); });
}

// What watches over a long run: sleep held off, free space checked.
void Session::MakeRunWatch()
{
    sleepGuard_ = std::make_unique<SleepGuard>(services_.sleepInhibitor);
    spaceTimer_ = std::make_unique<acquisition::QtIntervalTimer>([this] { spaceWatch_->Check(); });
    spaceWatch_ = std::make_unique<acquisition::RunSpaceWatch>(
        *spaceTimer_,
        services_.freeSpace ? services_.freeSpace : acquisition::FreeSpaceProbe(acquisition::SystemFreeSpace),
        [this] { return RunSpace(); },
        [this](const QString& text) {
            // From a turn of its own: never inside a delivery, whose box would
            // hold the data up.
            QTimer::singleShot(0, this, [this, text] { services_.prompts.Error(text); });
        });
}

void Session::Start(const QString& startDirectory)
{
    workDir_ = QDir(startDirectory).absolutePath();
    if (!workDir_.endsWith(QLatin1Char('/')))
        workDir_ += QLatin1Char('/');
    services_.ionStore.LoadIonState(workDir_ + QStringLiteral("ion_c.dsk"));
    decoder_->Reset();
    SetBaudRate(9600);
    // FilledRows := 0: the table starts empty.
    state_.intervalGateOpen = true;
}

bool Session::Connect(const QString& device)
{
    if (device.isEmpty() || !link_->Open(device, baudRate_)) {
        services_.prompts.Error(QStringLiteral("Error Connect1 COM:"));
        return false;
    }
    decoder_->Notices().ResetCounts();  // the status bar's tip counts from here
    run_->Clear();
    FollowRecording();
    return true;
}

void Session::Disconnect()
{
    link_->Close();
    FollowRecording();
}

void Session::SetBaudRate(int baudRate)
{
    baudRate_ = baudRate;
    link_->SetBaudRate(baudRate_);
}

void Session::ReceiveBytes(QByteArrayView bytes)
{
    // An error in the dispatch of one measurement (an automatic save that
    // cannot write) is shown, and the bytes after that frame are still decoded:
    // the decoder keeps them and takes them first on the next Feed.
    for (;;) {
        try {
            decoder_->Feed(bytes);
            break;
        } catch (const std::exception& e) {
            ReportEscapedError(e);
            bytes = {};
        }
    }
    view_.DeliveryDecoded();
}

void Session::LoadGraphFile()
{
    // A loaded channel's points carry no clock time (for the spreadsheet export).
    if (const int loaded = graphFiles_->LoadCommand(); loaded != 0)
        state_.channelsWithoutClock[static_cast<size_t>(loaded - 1)] = true;
}

void Session::SaveGraphFiles()
{
    // The name chosen here is also the automatic save's, even when a file
    // then fails.
    const auto noteName = qScopeGuard([this] { NoteAutoSave(); });
    graphFiles_->SaveCommand();
}

void Session::ChooseAutoSaveFile()
{
    const QString name = services_.prompts.SaveFileName(graphFiles_->SaveDialogRequest());
    if (name.isEmpty()) {
        run_->SetAutoSaveFile(QString());
        return;
    }
    graphFiles_->SetGraphFileName(name);
    run_->SetAutoSaveFile(QFileInfo(name).fileName());
}

QString Session::SaveIonState()
{
    const QString stateFile = workDir_ + QStringLiteral("ion_c.dsk");
    const QString error = services_.ionStore.SaveIonState(stateFile);
    return error.isEmpty() ? QString() : IoErrorText(stateFile, error);
}

void Session::End()
{
    sleepGuard_->Want(false);
    spaceWatch_->Follow(false);
}

void Session::FollowRecording()
{
    // A run on a closed port takes no measurements: the computer may sleep.
    sleepGuard_->Want(state_.recording && link_->IsOpen());
    spaceWatch_->Follow(state_.recording);
}

acquisition::RunSpaceFigures Session::RunSpace() const
{
    acquisition::RunSpaceFigures f;
    const double elapsed = double(services_.clock.MonotonicMs() - state_.timeOriginMs) / 1000.0;
    f.remainingSeconds = run_->RunLength() - elapsed;
    f.pointsPerSecond = acquisition::LineFramesPerSecond(baudRate_);
    f.largestX = run_->RunLength();
    if (services_.journal)
        f.journalFolder = QFileInfo(services_.journal->Path()).absolutePath();
    if (!run_->AutoSaveFile().isEmpty())
        f.graphFolder = QFileInfo(graphFiles_->GraphFileName()).absolutePath();
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (!channels_->IsMarked(k))
            continue;
        const channels::Series& series = channels_->SeriesOf(k);
        ++f.markedChannels;
        f.heldPoints += series.Count();
        if (series.Count() > 0)
            f.largestX = std::max(f.largestX, series.X(series.Count() - 1));
    }
    return f;
}

void Session::NoteAutoSave()
{
    if (services_.journal)
        services_.journal->AutoSave(graphFiles_->GraphFileName(), autoSaveText_);
}

void Session::SetStartStopCaption(const QString& text)
{
    view_.SetStartStopCaption(text);
}

void Session::SetWindowCaption(const QString& text)
{
    // The run's last caption (at its stop) goes at once.
    if (state_.recording)
        view_.SetCountdownCaption(text);
    else
        view_.SetWindowCaption(text);
}

void Session::SetApplicationTitle(const QString& text)
{
    app::SetApplicationTitle(text);
}

void Session::SetAutoSaveText(const QString& text)
{
    autoSaveText_ = text;
    view_.SetAutoSaveText(text);
    NoteAutoSave();
}

void Session::RunSwitched(bool recording)
{
    if (services_.journal)
        services_.journal->Recording(recording);
    FollowRecording();
    emit RecordingChanged(recording);
}

}  // namespace rm9::app
