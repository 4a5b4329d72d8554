#include "channels/AxisRange.h"

#include <algorithm>
#include <charconv>

namespace rm9::channels {

ValueRange DrawableRange(ValueRange data, double minSpan, double maxMagnitude)
{
    // A quarter keeps both the ends and the span between them within reach.
    const double limit = maxMagnitude / 4;
    ValueRange r{std::clamp(data.lower, -limit, limit), std::clamp(data.upper, -limit, limit)};
    if (r.lower > 0 && std::isinf(r.upper / r.lower))
        r.lower = 0;
    if (r.upper < 0 && std::isinf(r.lower / r.upper))
        r.upper = 0;
    if (!(r.upper - r.lower > minSpan)) {
        const double centre = r.lower / 2 + r.upper / 2;
        // The relative part takes over above 5e8: a centre of 1e12 gives a half-width of 1000.
        const double half = std::max(0.5, std::fabs(centre) * 1e-9);
        r = {centre - half, centre + half};
    }
    return r;
}

double PowerOfTen(int exponent)
{
    // The decimal text "1e<exponent>" read back: the nearest double, exactly.
    char text[16] = {'1', 'e'};
    const char* end = std::to_chars(text + 2, text + sizeof text, exponent).ptr;
    double power = 0;
    if (std::from_chars(text, end, power).ec != std::errc())
        return std::pow(10.0, exponent);  // beyond the doubles: 0 or infinity
    return power;
}

double RecordingUpperBound(double lower, double newest)
{
    const double span = newest - lower;
    if (!(span > 0) || !std::isfinite(span))
        return newest;
    const double least = span / 40;
    const double decade = PowerOfTen(int(std::floor(std::log10(least))));
    double step = 10 * decade;
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * decade >= least) {
            step = m * decade;
            break;
        }
    }
    double upper = (std::floor(newest / step) + 1) * step;
    if (upper <= newest)  // the division rounded down across a step
        upper += step;
    return std::isfinite(upper) ? upper : newest;
}

}  // namespace rm9::channels
