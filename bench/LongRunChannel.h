// One channel of a long run for the memory benchmarks: points 10 ms apart
// (shifted by `xOffset` seconds), a drifting reading with all its digits,
// put into the series in one piece as a load does.
#pragma once

#include "channels/PointStore.h"
#include "channels/Series.h"

#include <random>
#include <vector>

namespace rm9::bench {

inline void FillLongRunChannel(channels::Series& series, qsizetype count, unsigned seed, double xOffset = 0.0)
{
    std::vector<channels::Point> points(static_cast<size_t>(count));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 0.5);
    double y = 250.0 + seed;
    for (qsizetype i = 0; i < count; ++i) {
        y += noise(random);
        points[size_t(i)] = {double(i) * 0.01 + xOffset, y};
    }
    series.ReplaceSorted(std::move(points));
    channels::ReturnFreedMemory();
}

}  // namespace rm9::bench
