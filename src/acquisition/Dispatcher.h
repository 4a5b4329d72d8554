#pragma once

#include "acquisition/AcquisitionState.h"
#include "acquisition/IntervalTimer.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/LazyText.h"
#include "common/Measurement.h"
#include "common/StatusPanels.h"
#include "common/TableSink.h"

#include <QByteArray>
#include <QString>
#include <QTime>

#include <array>
#include <functional>

namespace rm9::acquisition {

// Where the dispatch writes besides the channels: status panel 0 and the big
// readout `StaticText24`.
class ReadingDisplay {
public:
    virtual ~ReadingDisplay() = default;
    virtual void ShowReading(const QString& readingText) = 0;
    // What the dispatch calls: a display drawn at display pace keeps the
    // reading and formats it only when shown.
    virtual void ShowReadingLazy(const LazyText& reading) { ShowReading(reading.Text()); }
};

// What happens to every decoded measurement, in a fixed order (see Dispatch).
class Dispatcher {
public:
    struct Hooks {
        // The sensor-array store's feed: the channel byte as received and the value.
        std::function<void(quint8 channel, double value)> storeMeasurement;
        // The recording run's countdown step, run while `recording` is set.
        std::function<void(double elapsedTime)> countdown;
    };

    Dispatcher(AcquisitionState& state, ReadingDisplay& display, channels::ChannelPanel& channels,
               TableSink& table, IntervalTimer& timer1, const Clock& clock, Hooks hooks,
               QChar decimalSeparator);

    // `SpinEdit1`: the measurement interval in whole seconds, 0 = none.
    void SetIntervalSeconds(int seconds) { intervalSeconds_ = seconds; }
    int IntervalSeconds() const { return intervalSeconds_; }

    // In this order: the reading text to panel 0 and the big readout;
    // ElapsedTime; the sensor-array store; the open table row's time cell; the
    // interval gate; the countdown (while recording); then the channel: point
    // (while recording), label, readout, table header and reading cells, only
    // if the gate is open, the channel byte is 0..7 and the channel is marked.
    // An exception from a hook ends the dispatch of this measurement. The
    // reading and the captured row's time go on as a LazyText: they are
    // formatted where they are read or shown.
    void Dispatch(const Measurement& measurement);

    // The measurement interval has passed: the gate opens again.
    void OnIntervalTimeout();

private:
    // The label text of a channel's name bytes, made again only when they change.
    const QString& NameText(int channel, const QByteArray& nameBytes);
    // The time of day at monotonic `nowMs`. Reading the wall clock costs a
    // heap allocation, so it is read at most once a second of the monotonic
    // clock (or when that went back); between reads the time of day follows
    // the monotonic clock from the last one.
    QTime TimeOfDay(qint64 nowMs);

    struct NameCache {
        bool known = false;
        std::array<char, 4> bytes{};
        int size = 0;
        QString text;
    };

    AcquisitionState& state_;
    ReadingDisplay& display_;
    channels::ChannelPanel& channels_;
    TableSink& table_;
    IntervalTimer& intervalTimer_;
    const Clock& clock_;
    Hooks hooks_;
    QChar separator_;
    int intervalSeconds_ = 0;
    std::array<NameCache, channels::kChannelCount> names_;
    bool wallClockRead_ = false;
    qint64 wallClockReadAtMs_ = 0;  // monotonic
    QTime wallClockTime_;
};

}  // namespace rm9::acquisition
