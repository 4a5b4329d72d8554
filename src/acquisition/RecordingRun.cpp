#include "acquisition/RecordingRun.h"

#include "common/NumberText.h"

namespace rm9::acquisition {

QString RemainingText(double remainingTime, QChar separator)
{
    return FixedText(remainingTime, 12, 2, separator);
}

RecordingRun::RecordingRun(AcquisitionState& state, channels::ChannelPanel& channels,
                           TableSink& table, RunView& view, const Clock& clock,
                           std::function<void(int)> writeChannel, QChar decimalSeparator)
    : state_(state), channels_(channels), table_(table), view_(view), clock_(clock),
      writeChannel_(std::move(writeChannel)), separator_(decimalSeparator)
{
}

void RecordingRun::SetAutoSaveFile(const QString& fileName)
{
    autoSaveFile_ = fileName;
    view_.SetAutoSaveText(fileName);
}

void RecordingRun::StartStop()
{
    state_.recording = !state_.recording;
    countdownShown_ = false;  // a run's first step shows its countdown
    if (state_.recording) {
        // The time origin stays: the run length counts from the last clearing.
        view_.SetStartStopCaption(QStringLiteral("Стоп"));
        view_.RunSwitched(true);
        return;
    }
    view_.SetStartStopCaption(QStringLiteral("Старт"));
    view_.RunSwitched(false);
    view_.SetApplicationTitle(QStringLiteral("RM-9"));
    view_.SetWindowCaption(QStringLiteral("РИВОМЕР-9"));
}

void RecordingRun::CountdownStep(double elapsedTime)
{
    const double remainingTime = runLength_ - elapsedTime;
    // The elapsed time counts whole milliseconds: the many measurements of one
    // millisecond give the same texts, made once.
    if (!countdownShown_ || remainingTime != remainingTime_) {
        countdownShown_ = true;
        const QString remaining = RemainingText(remainingTime, separator_);
        view_.SetWindowCaption(QStringLiteral("РИВОМЕР-9 (") + remaining + QLatin1Char(')'));
        view_.SetApplicationTitle(remaining);
    }
    remainingTime_ = remainingTime;
    if (remainingTime_ > 0)
        return;
    StartStop();
    if (autoSaveFile_.isEmpty())
        return;
    SetAutoSaveFile(QString());  // each armed file serves one run
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (channels_.IsMarked(k))
            writeChannel_(k);
    }
}

void RecordingRun::Clear()
{
    for (int k = 1; k <= channels::kChannelCount; ++k)
        channels_.SeriesOf(k).Clear();
    state_.timeOriginMs = clock_.MonotonicMs();
    state_.channelsWithoutClock = {};
    table_.Clear();
}

}  // namespace rm9::acquisition
