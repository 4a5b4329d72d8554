#include "channels/AxisRange.h"

#include <algorithm>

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
        const double half = std::max(0.5, std::fabs(centre) * 1e-9);
        r = {centre - half, centre + half};
    }
    return r;
}

}  // namespace rm9::channels
