// The bottom axis's ticker: round steps and one-decimal labels (see ElapsedTicker.h).

#include "channels/ElapsedTicker.h"

#include "channels/AxisRange.h"

#include <algorithm>
#include <cmath>

namespace rm9::channels {

double ElapsedTicker::getTickStep(const QCPRange& range)
{
    const double wanted = range.size() / mTickCount;
    // Written as a negated test so that NaN is caught too; log10 of such a width has no finite
    // value to convert to int.
    if (!(wanted > 0.0) || !std::isfinite(wanted))
        return 1.0;
    const double power = PowerOfTen(int(std::floor(std::log10(wanted))));
    const double mantissa = wanted / power;
    // A wanted step of 30 gives power 10 and mantissa 3, so the step is 20.
    const double step = (mantissa < 1.5 ? 1.0 : mantissa < 3.5 ? 2.0 : mantissa < 7.5 ? 5.0 : 10.0) * power;
    return std::max(step, 0.1);
}

QString ElapsedTicker::getTickLabel(double tick, const QLocale& locale, QChar, int)
{
    QString text = locale.toString(tick, 'f', 1);
    const QString point = locale.decimalPoint();
    if (text.endsWith(point + QLatin1Char('0')))
        text.chop(point.size() + 1);
    // A tick just below zero, such as -0.04, rounds to "-0.0" and loses its decimal above, so this
    // test must follow the chop.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

}  // namespace rm9::channels
