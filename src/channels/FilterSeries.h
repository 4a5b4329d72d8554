#pragma once

#include "channels/ChannelPanel.h"
#include "channels/Series.h"

namespace rm9::channels {

class PointStore;

// Smooths one series in place with the whole-number coefficient a: a forward
// then a backward first-order recursive pass, y := (y + a*p) / (a + 1). The
// forward pass is seeded from index 1 and writes from index 2; the backward
// pass is seeded from the last index, which keeps exactly the value the forward
// pass gave it, and writes from the one before down to 1; index 0 never
// changes. A series of fewer than three points is left exactly as it is.
void FilterSeries(Series& series, int a);

// The same passes on a store's own points, in place (a series' SmoothInPlace).
void SmoothStore(PointStore& store, int a);

// "Фильтр": every marked channel, 1 to 8 in order, with the same a.
void FilterMarkedChannels(ChannelPanel& panel, int a);

}  // namespace rm9::channels
