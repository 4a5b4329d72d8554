#pragma once

#include <cmath>
#include <optional>

namespace rm9::channels {

struct ValueRange {
    double lower = 0.0;
    double upper = 0.0;
};

// The smallest and largest finite key of points kept in ascending key order.
// Keys that are not finite (NaN, infinities, as a loaded file may hold) sort
// to the ends and are passed over: the scan runs in from each end to the
// first finite key, so an ordinary series costs two reads. Empty when no key
// is finite.
template <typename Iterator, typename KeyOf>
std::optional<ValueRange> FiniteKeyRange(Iterator first, Iterator last, KeyOf keyOf)
{
    while (first != last && !std::isfinite(static_cast<double>(keyOf(*first))))
        ++first;
    if (first == last)
        return std::nullopt;
    Iterator back = last;
    do
        --back;
    while (!std::isfinite(static_cast<double>(keyOf(*back))));
    return ValueRange{keyOf(*first), keyOf(*back)};
}

// A range an axis can draw that shows the finite data range `data`: an axis
// refuses a span of `minSpan` or less, ends beyond `maxMagnitude` and ends
// whose ratio overflows (a denormal beside an ordinary number), and would
// then keep showing its old range.
// - a span too small to draw becomes one unit (or a billionth of the value,
//   if larger) centred on the data;
// - an end next to zero against a far other end is moved to zero, the same
//   place on the screen;
// - ends beyond a quarter of `maxMagnitude` are cut there.
ValueRange DrawableRange(ValueRange data, double minSpan, double maxMagnitude);

// 10 to the power `exponent`: the double nearest to it, as a literal gives
// (some C libraries' pow(10, -n) is a few ulps off, which moves a step
// computed from it off its round value).
double PowerOfTen(int exponent);

// The upper end of the whole view while a run records, for finite data from
// `lower` to `newest`: the next multiple of a round step (1, 2 or 5 times a
// power of ten, at least a fortieth of the span) above the newest point. The
// view then stays put while points come (each is drawn where it will stay)
// and is rescaled once a step, and the room left at the right is a small
// part of the view. `newest` itself when there is no span.
double RecordingUpperBound(double lower, double newest);

}  // namespace rm9::channels
