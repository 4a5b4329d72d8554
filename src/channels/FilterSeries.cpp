#include "channels/FilterSeries.h"

#include "channels/PointStore.h"

namespace rm9::channels {

namespace {

void FilterYs(Series& series, int a)
{
    // Worked on a copy of the Y values and written back in one pass; each
    // value is the stored double, so the result is the same as in place.
    std::vector<double> y = series.AllY();
    const double weight = a;
    const double divisor = a + 1.0;
    double p = y[1];
    for (size_t i = 2; i < y.size(); ++i) {
        y[i] = (y[i] + weight * p) / divisor;
        p = y[i];
    }
    // The backward pass is seeded with the last point, whose own step,
    // (y + a y) / (a + 1), would give y back in exact arithmetic but can move
    // its last bit in double: the last point keeps exactly the value the
    // forward pass left, and a 2-point series stays as it is.
    p = y.back();
    for (size_t j = y.size() - 2; j >= 1; --j) {
        y[j] = (y[j] + weight * p) / divisor;
        p = y[j];
    }
    series.SetAllY(y);
}

}  // namespace

// The same passes on the store's own points: no copy of the Y values, and the
// summary is rebuilt in the backward pass while each bucket is in the cache.
// The same expression in the same order as above gives the same bits.
void SmoothStore(PointStore& store, int a)
{
    if (store.Count() < 2)
        return;
    const double weight = a;
    const double divisor = a + 1.0;
    const qsizetype n = store.Count();
    // Each pass carries its previous value by value, so that it stays in a
    // register across the chain of divisions.
    auto pass = [weight, divisor](double seed) {
        return [weight, divisor, p = seed](double y) mutable {
            p = (y + weight * p) / divisor;
            return p;
        };
    };
    store.RewriteY(2, n, false, pass(store.Y(1)));
    store.RewriteY(1, n - 1, true, pass(store.Y(n - 1)));
}

void FilterSeries(Series& series, int a)
{
    if (series.Count() < 2)
        return;
    if (series.SmoothInPlace(a))
        return;
    FilterYs(series, a);
    ReturnFreedMemory();  // the working copy of the Y values is gone: give it back
}

void FilterMarkedChannels(ChannelPanel& panel, int a)
{
    for (int k = 1; k <= kChannelCount; ++k) {
        if (panel.IsMarked(k))
            FilterSeries(panel.SeriesOf(k), a);
    }
}

}  // namespace rm9::channels
