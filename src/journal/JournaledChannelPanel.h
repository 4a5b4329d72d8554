#pragma once

#include "channels/ChannelPanel.h"
#include "journal/Journal.h"

#include <array>
#include <memory>

namespace rm9::journal {

// The channels with every change of their points also written to the journal:
// points appended by the dispatch, clearings, loads (ReplaceSorted) and
// smoothing (SetY, SetAllY). Everything else goes straight to the panel
// underneath. The dispatch, the recording run, the graph files and the
// smoothing work through this panel; the journal also watches the panel
// underneath for marks, labels and readouts.
class JournaledChannelPanel final : public channels::ChannelPanel {
public:
    JournaledChannelPanel(channels::ChannelPanel& panel, Journal& journal);
    ~JournaledChannelPanel() override;

    bool IsMarked(int channel) const override { return panel_.IsMarked(channel); }
    void SetMarked(int channel, bool marked) override;
    QString NumberLabel(int channel) const override { return panel_.NumberLabel(channel); }
    void SetNumberLabel(int channel, const QString& text) override { panel_.SetNumberLabel(channel, text); }
    QString Readout(int channel) const override { return panel_.Readout(channel); }
    void SetReadout(int channel, const QString& text) override { panel_.SetReadout(channel, text); }
    void SetReadoutLazy(int channel, const LazyText& text) override { panel_.SetReadoutLazy(channel, text); }
    channels::Series& SeriesOf(int channel) override;

private:
    class JournaledSeries;
    channels::ChannelPanel& panel_;
    Journal& journal_;
    std::array<std::unique_ptr<JournaledSeries>, channels::kChannelCount> series_;
};

}  // namespace rm9::journal
