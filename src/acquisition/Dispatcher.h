#pragma once

#include "acquisition/AcquisitionState.h"
#include "acquisition/IntervalTimer.h"
#include "channels/ChannelPanel.h"
#include "common/Clock.h"
#include "common/Measurement.h"
#include "common/StatusPanels.h"
#include "common/TableSink.h"

#include <QString>
#include <functional>

namespace rm9::acquisition {

// Value text: 7 significant digits, exactly 3 decimals; ten million and more
// in exponent form ("1.234568E7"); "NaN", "+Inf", "-Inf" for values that are
// not finite.
QString ValueText(double value, QChar separator);
// " " + value text + " " + unit name.
QString ReadingText(double value, unsigned unitCode, QChar separator);

// Where the dispatch writes besides the channels: status panel 0 and the big
// readout `StaticText24`.
class ReadingDisplay {
public:
    virtual ~ReadingDisplay() = default;
    virtual void ShowReading(const QString& readingText) = 0;
};

// What happens to every decoded measurement, in a fixed order (see Dispatch).
class Dispatcher {
public:
    struct Hooks {
        // The sensor-array store's feed: the channel byte as received and the value.
        std::function<void(quint8 channel, double value)> storeMeasurement;
        // The recording run's countdown step, run while Recording is set.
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
    // An exception from a hook ends the dispatch of this measurement.
    void Dispatch(Measurement measurement);

    // The measurement interval has passed: the gate opens again.
    void OnIntervalTimeout();

    // Seconds since TimeOrigin, counted in whole milliseconds.
    double ElapsedTime() const;

private:
    AcquisitionState& state_;
    ReadingDisplay& display_;
    channels::ChannelPanel& channels_;
    TableSink& table_;
    IntervalTimer& intervalTimer_;
    const Clock& clock_;
    Hooks hooks_;
    QChar separator_;
    int intervalSeconds_ = 0;
};

}  // namespace rm9::acquisition
