#pragma once

#include "channels/ChannelPanel.h"
#include "channels/Series.h"

namespace rm9::channels {

// Smooths one series in place with the whole-number coefficient a: a forward
// then a backward first-order recursive pass, y := (y + a*p) / (a + 1). The
// forward pass is seeded from index 1 and writes from index 2; the backward
// pass runs from the last index down to 1; index 0 never changes. A series of
// fewer than two points is left as it is.
void FilterSeries(Series& series, int a);

// "Фильтр": every marked channel, 1 to 8 in order, with the same a.
void FilterMarkedChannels(ChannelPanel& panel, int a);

}  // namespace rm9::channels
