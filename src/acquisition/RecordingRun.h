#pragma once

#include "acquisition/AcquisitionState.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/TableSink.h"

#include <QString>
#include <functional>

namespace rm9::acquisition {

// What the run shows: the start/stop button, the main window's caption, the
// application title and the automatic-save field `StaticText6`.
class RunView {
public:
    virtual ~RunView() = default;
    virtual void SetStartStopCaption(const QString& text) = 0;
    virtual void SetWindowCaption(const QString& text) = 0;
    virtual void SetApplicationTitle(const QString& text) = 0;
    virtual void SetAutoSaveText(const QString& text) = 0;
    // The run started or stopped: told once per change, after the button's
    // new caption. The captions themselves switch nothing.
    virtual void RunSwitched(bool recording) { (void)recording; }
};

// Remaining text: 12 significant digits, exactly 2 decimals.
QString RemainingText(double remainingTime, QChar separator);

// Recording runs: start and stop, the countdown with the automatic stop and
// save, and the clearing.
class RecordingRun {
public:
    RecordingRun(AcquisitionState& state, channels::ChannelPanel& channels, TableSink& table,
                 RunView& view, const Clock& clock, std::function<void(int channel)> writeChannel,
                 QChar decimalSeparator);

    // `SpinEdit2`: the run length in whole seconds.
    void SetRunLength(int seconds) { runLength_ = seconds; }
    int RunLength() const { return runLength_; }

    // `StaticText6`: the automatic-save file name without folders; empty = disarmed.
    void SetAutoSaveFile(const QString& fileName);
    QString AutoSaveFile() const { return autoSaveFile_; }

    // Starts a run, or stops the one in progress ("Старт" / "Стоп").
    void StartStop();
    // Once per measurement while recording, with its elapsed time.
    void CountdownStep(double elapsedTime);
    // Clears the graphs, the table and the time origin ("Очистка"); also run
    // after every successful connection.
    void Clear();

    double RemainingTime() const { return remainingTime_; }

private:
    AcquisitionState& state_;
    channels::ChannelPanel& channels_;
    TableSink& table_;
    RunView& view_;
    const Clock& clock_;
    std::function<void(int)> writeChannel_;
    QChar separator_;
    int runLength_ = 1000000;
    QString autoSaveFile_;
    double remainingTime_ = 0.0;
    bool countdownShown_ = false;  // the texts of remainingTime_ were shown in this run
};

}  // namespace rm9::acquisition
