#include "channels/FilterSeries.h"

namespace rm9::channels {

void FilterSeries(Series& series, int a)
{
    const qsizetype n = series.Count();
    if (n < 2)
        return;
    const double weight = a;
    const double divisor = a + 1.0;
    double p = series.Y(1);
    for (qsizetype i = 2; i <= n - 1; ++i) {
        series.SetY(i, (series.Y(i) + weight * p) / divisor);
        p = series.Y(i);
    }
    p = series.Y(n - 1);
    for (qsizetype j = n - 1; j >= 1; --j) {
        series.SetY(j, (series.Y(j) + weight * p) / divisor);
        p = series.Y(j);
    }
}

void FilterMarkedChannels(ChannelPanel& panel, int a)
{
    for (int k = 1; k <= kChannelCount; ++k) {
        if (panel.IsMarked(k))
            FilterSeries(panel.SeriesOf(k), a);
    }
}

}  // namespace rm9::channels
