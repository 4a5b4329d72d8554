#pragma once

#include "channels/Series.h"
#include "common/LazyText.h"

#include <QString>
#include <array>
#include <memory>

namespace rm9::channels {

inline constexpr int kChannelCount = 8;

// "01" .. "08": the channel's part of graph file extensions.
QString ChannelDigits(int channel);

// The eight channels as the core sees them (channel k = 1..8). The main window
// implements it over its check boxes, labels and chart graphs.
class ChannelPanel {
public:
    virtual ~ChannelPanel() = default;
    // Marked: the channel's enable box is checked.
    virtual bool IsMarked(int channel) const = 0;
    // Checks or unchecks the box; when the state changes this runs the box's
    // click handling (series shown or hidden, label and readout reset).
    virtual void SetMarked(int channel, bool marked) = 0;
    virtual QString NumberLabel(int channel) const = 0;
    virtual void SetNumberLabel(int channel, const QString& text) = 0;
    virtual QString Readout(int channel) const = 0;
    virtual void SetReadout(int channel, const QString& text) = 0;
    // The dispatch's readout, which changes with every measurement: a panel
    // drawn at display pace keeps it and formats it only when read or shown.
    virtual void SetReadoutLazy(int channel, const LazyText& text) { SetReadout(channel, text.Text()); }
    virtual Series& SeriesOf(int channel) = 0;
};

// The click handling of a channel's box: the series is shown exactly while the
// box is checked; unchecking resets the label to the digit and empties the readout.
void ApplyBoxState(ChannelPanel& panel, int channel, bool checked);

// A ChannelPanel without widgets, over VectorSeries: for tests and tools.
class MemoryChannelPanel final : public ChannelPanel {
public:
    MemoryChannelPanel();
    bool IsMarked(int channel) const override { return at(channel).marked; }
    void SetMarked(int channel, bool marked) override;
    QString NumberLabel(int channel) const override { return at(channel).label; }
    void SetNumberLabel(int channel, const QString& text) override { at(channel).label = text; }
    QString Readout(int channel) const override { return at(channel).readout; }
    void SetReadout(int channel, const QString& text) override { at(channel).readout = text; }
    Series& SeriesOf(int channel) override { return at(channel).series; }

private:
    struct Entry {
        bool marked = false;
        QString label;
        QString readout;
        VectorSeries series;
    };
    Entry& at(int channel) { return entries_.at(static_cast<size_t>(channel - 1)); }
    const Entry& at(int channel) const { return entries_.at(static_cast<size_t>(channel - 1)); }
    std::array<Entry, kChannelCount> entries_;
};

}  // namespace rm9::channels
