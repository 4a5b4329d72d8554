#include "acquisition/Dispatcher.h"

#include "common/Cp1251.h"
#include "common/LocaleText.h"
#include "common/NumberText.h"
#include "common/UnitNames.h"

namespace rm9::acquisition {

QString ValueText(double value, QChar separator)
{
    return FixedText(value, 7, 3, separator);
}

QString ReadingText(double value, unsigned unitCode, QChar separator)
{
    return QLatin1Char(' ') + ValueText(value, separator) + QLatin1Char(' ') + UnitName(unitCode);
}

Dispatcher::Dispatcher(AcquisitionState& state, ReadingDisplay& display,
                       channels::ChannelPanel& channels, TableSink& table, IntervalTimer& timer1,
                       const Clock& clock, Hooks hooks, QChar decimalSeparator)
    : state_(state), display_(display), channels_(channels), table_(table), intervalTimer_(timer1),
      clock_(clock), hooks_(std::move(hooks)), separator_(decimalSeparator)
{
}

double Dispatcher::ElapsedTime() const
{
    return static_cast<double>(clock_.MonotonicMs() - state_.TimeOriginMs) / 1000.0;
}

void Dispatcher::Dispatch(Measurement m)
{
    const QString reading = ReadingText(m.Value, m.UnitCode, separator_);
    display_.ShowReading(reading);
    m.ElapsedTime = ElapsedTime();

    if (hooks_.storeMeasurement)
        hooks_.storeMeasurement(m.Channel, m.Value);

    if (table_.RowCapture())
        table_.SetCell(1, table_.FilledRows() + 1, LongTimeText(clock_.Now().time()));

    // Only channel-1 measurements start the interval or close the gate.
    if (intervalSeconds_ != 0 && m.Channel == 0) {
        if (intervalTimer_.IsRunning())
            state_.IntervalGateOpen = false;
        else
            intervalTimer_.Start(intervalSeconds_ * 1000);
    }

    if (state_.Recording && hooks_.countdown)
        hooks_.countdown(m.ElapsedTime);

    if (!state_.IntervalGateOpen || m.Channel > 7)
        return;
    const int k = m.Channel + 1;
    if (!channels_.IsMarked(k))
        return;
    if (state_.Recording)
        channels_.SeriesOf(k).Append(m.ElapsedTime, m.Value);
    channels_.SetNumberLabel(k, ChannelNameText(m.ChannelName));
    channels_.SetReadout(k, reading);
    table_.SetCell(k + 1, 0, channels_.NumberLabel(k));
    if (table_.RowCapture())
        table_.SetCell(k + 1, table_.FilledRows() + 1, reading);
}

void Dispatcher::OnIntervalTimeout()
{
    state_.IntervalGateOpen = true;
    intervalTimer_.Stop();
}

}  // namespace rm9::acquisition
