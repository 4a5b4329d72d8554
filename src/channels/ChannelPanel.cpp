/*
 * Keeps a channel's series, number label and readout in step with its box through the ChannelPanel
 * interface, and runs the same rule for a panel held in memory.
 */
#include "channels/ChannelPanel.h"

namespace rm9::channels {

QString ChannelDigits(int channel)
{
    return QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0'));
}

void ApplyBoxState(ChannelPanel& panel, int channel, bool checked)
{
    panel.SeriesOf(channel).SetActive(checked);
    if (!checked) {
        panel.SetNumberLabel(channel, QString::number(channel));
        panel.SetReadout(channel, QString());
    }
}

MemoryChannelPanel::MemoryChannelPanel()
{
    for (int k = 1; k <= kChannelCount; ++k)
        at(k).label = QString::number(k);
}

void MemoryChannelPanel::SetMarked(int channel, bool marked)
{
    // Setting the same state again must not reset a label or readout written since.
    if (at(channel).marked == marked)
        return;
    at(channel).marked = marked;
    ApplyBoxState(*this, channel, marked);
}

}  // namespace rm9::channels
