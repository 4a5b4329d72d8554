#pragma once

// Doubles where a number formatter goes wrong, for tests that compare a fast
// formatter with the general one.

#include <cmath>
#include <limits>
#include <vector>

namespace rm9::testing_support {

// Values where a formatter goes wrong: both zeros, the smallest and largest
// doubles, every power of ten from 1e-12 to 1e11 and its neighbours one unit
// in the last place away, the rounding ties just below each power (9.995,
// 99.9995 ...) and a unit on either side of them, halves that are exact in
// binary, and the edge of ten whole digits.
inline std::vector<double> NastyValues()
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  -1.7976931348623157e308, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(),
                                  0.125, 0.375, 2.5, 0.0625, 1.0625, 1023.9375, 9999999999.0, 9999999999.4,
                                  9999999999.5, 9999999999.994, 9999999999.995, 9999999999.9995, 1e10, 4294967296.0,
                                  0.1, 0.2, 0.3, 2.675, 1.005, 1.0005, 0.0005, 0.005, 0.05, 0.5};
    for (int e = -12; e <= 11; ++e) {
        const double power = std::pow(10.0, e);
        for (int d = 0; d <= 3; ++d) {
            // The value that rounds up to this power at d decimals: a tie.
            const double tie = power - 0.5 * std::pow(10.0, -d);
            for (const double v : {power, tie})
                values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, kInf)});
        }
    }
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i)
        values.push_back(-values[i]);
    return values;
}

}  // namespace rm9::testing_support
