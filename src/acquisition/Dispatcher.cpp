/*
 * Carries each measurement to the display, the store hook, the table, the countdown and its
 * channel in one pass of Dispatch. Steps before the gate check ignore whether the channel is
 * marked; those after it need an open gate and a marked channel. The gate lies in the shared
 * AcquisitionState: Dispatch closes it and OnIntervalTimeout reopens it. Clock time and name texts
 * are cached between measurements.
 */
#include "acquisition/Dispatcher.h"

#include "common/Cp1251.h"
#include "common/LocaleText.h"

#include <algorithm>

namespace rm9::acquisition {

Dispatcher::Dispatcher(AcquisitionState& state, ReadingDisplay& display,
                       channels::ChannelPanel& channels, TableSink& table, IntervalTimer& timer1,
                       const Clock& clock, Hooks hooks, QChar decimalSeparator)
    : state_(state), display_(display), channels_(channels), table_(table), intervalTimer_(timer1),
      clock_(clock), hooks_(std::move(hooks)), separator_(decimalSeparator)
{
}

QTime Dispatcher::TimeOfDay(qint64 nowMs)
{
    if (!wallClockRead_ || nowMs < wallClockReadAtMs_ || nowMs - wallClockReadAtMs_ >= 1000) {
        wallClockTime_ = clock_.Now().time();
        wallClockReadAtMs_ = nowMs;
        wallClockRead_ = true;
    }
    // The offset is 0 to 999 ms here, so the cast loses nothing: a read of 12:00:00.200 at 5000
    // gives 12:00:00.930 at 5730.
    return wallClockTime_.addMSecs(static_cast<int>(nowMs - wallClockReadAtMs_));
}

const QString& Dispatcher::NameText(int channel, const QByteArray& nameBytes)
{
    NameCache& c = names_[static_cast<size_t>(channel - 1)];
    const int size = static_cast<int>(std::min<qsizetype>(nameBytes.size(), qsizetype(c.bytes.size())));
    const bool same = c.known && size == nameBytes.size() && size == c.size
        && std::equal(c.bytes.begin(), c.bytes.begin() + size, nameBytes.constData());
    if (!same) {
        c.text = ChannelNameText(nameBytes);
        // Longer names (never from the decoder) are not kept: made each time.
        c.known = size == nameBytes.size();
        c.size = size;
        std::copy_n(nameBytes.constData(), size, c.bytes.begin());
    }
    return c.text;
}

void Dispatcher::Dispatch(const Measurement& m)
{
    const LazyText reading = LazyText::Reading(m.value, m.unitCode, separator_);
    display_.ShowReadingLazy(reading);
    const qint64 nowMs = clock_.MonotonicMs();
    // ElapsedTime: seconds since TimeOrigin, counted in whole milliseconds.
    const double elapsedTime = static_cast<double>(nowMs - state_.timeOriginMs) / 1000.0;

    if (hooks_.storeMeasurement)
        hooks_.storeMeasurement(m.channel, m.value);

    if (table_.RowCapture())
        table_.SetCellLazy(1, table_.FilledRows() + 1, LazyText::LongTime(TimeOfDay(nowMs)));

    // Only channel-1 measurements start the interval or close the gate.
    if (intervalSeconds_ != 0 && m.channel == 0) {
        // The first channel byte 0 starts the timer and leaves an open gate open, so the channels
        // after it pass too; the next one, with the timer running, closes the gate until the
        // timeout.
        if (intervalTimer_.IsRunning())
            state_.intervalGateOpen = false;
        else
            intervalTimer_.Start(intervalSeconds_ * 1000);
    }

    // The countdown can end the run, so `recording` is read again before the point is added.
    if (state_.recording && hooks_.countdown)
        hooks_.countdown(elapsedTime);

    if (!state_.intervalGateOpen || m.channel > 7)
        return;
    const int k = m.channel + 1;
    if (!channels_.IsMarked(k))
        return;
    if (state_.recording)
        channels_.SeriesOf(k).Append(elapsedTime, m.value);
    channels_.SetNumberLabel(k, NameText(k, m.channelName));
    channels_.SetReadoutLazy(k, reading);
    table_.SetCell(k + 1, 0, channels_.NumberLabel(k));
    if (table_.RowCapture())
        table_.SetCellLazy(k + 1, table_.FilledRows() + 1, reading);
}

void Dispatcher::OnIntervalTimeout()
{
    state_.intervalGateOpen = true;
    // Without the stop a repeating timer would still count as running, and the next channel byte 0
    // would close the gate at once.
    intervalTimer_.Stop();
}

}  // namespace rm9::acquisition
