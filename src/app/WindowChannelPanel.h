#pragma once

// The main window's eight channel rows (box, number label, swatch, readout)
// with the chart's series, as a ChannelPanel: the window's own panel (the
// export's rows of channel points are dataexport::ChannelRows). Only the
// session holds it as a panel (wrapped by the journal when there is one); the
// window fills in the widgets and reaches the channels through
// Session::Channels().

#include "app/DeferredTexts.h"
#include "channels/ChannelPanel.h"
#include "channels/ChartView.h"

#include <QCheckBox>

#include <array>

class QFrame;
class QLabel;

namespace rm9::app {

class WindowChannelPanel final : public channels::ChannelPanel {
public:
    struct Row {
        QCheckBox* box = nullptr;
        QLabel* numberLabel = nullptr;
        QFrame* swatch = nullptr;
        QLabel* readout = nullptr;
        int labelSlot = 0;
        int readoutSlot = 0;
    };
    WindowChannelPanel(channels::ChartView& chart, DeferredTexts& texts) : chart_(chart), texts_(texts) {}

    bool IsMarked(int k) const override { return row(k).box->isChecked(); }
    // Setting the box runs its click handling, only when the state changes.
    void SetMarked(int k, bool marked) override { row(k).box->setChecked(marked); }
    QString NumberLabel(int k) const override { return texts_.Text(row(k).labelSlot); }
    void SetNumberLabel(int k, const QString& text) override { texts_.Set(row(k).labelSlot, text); }
    QString Readout(int k) const override { return texts_.Text(row(k).readoutSlot); }
    void SetReadout(int k, const QString& text) override { texts_.Set(row(k).readoutSlot, text); }
    void SetReadoutLazy(int k, const LazyText& text) override { texts_.SetLazy(row(k).readoutSlot, text); }
    channels::Series& SeriesOf(int k) override { return chart_.SeriesOf(k); }

    Row& At(int k) { return rows_.at(static_cast<size_t>(k - 1)); }

private:
    const Row& row(int k) const { return rows_.at(static_cast<size_t>(k - 1)); }
    std::array<Row, channels::kChannelCount> rows_;
    channels::ChartView& chart_;
    DeferredTexts& texts_;
};

}  // namespace rm9::app
