// The applied Y range's checked assignments and ApplyYRange.

#include "channels/AppliedYRange.h"

#include "common/Errors.h"
#include "common/NumberText.h"

#include <cmath>

namespace rm9::channels {

void AppliedYRange::SetMinimum(double value)
{
    if (value > Maximum())
        throw CommandError(QStringLiteral("Минимум оси больше максимума"));
    StoreMinimum(value);
}

void AppliedYRange::SetMaximum(double value)
{
    if (value < Minimum())
        throw CommandError(QStringLiteral("Максимум оси меньше минимума"));
    StoreMaximum(value);
}

QString NegativeHalfRangeText()
{
    return QStringLiteral("Ошибка ввода dY: значение dY не может быть отрицательным");
}

QString WriteBackText(double value, QChar separator)
{
    return FixedText(value, 8, 2, separator);
}

namespace {

// (Maximum + Minimum) * 0.5, without the overflow of the sum near the ends of
// the double range; halving is exact, so the result is otherwise the same.
double RangeCentre(const AppliedYRange& range)
{
    return range.Maximum() * 0.5 + range.Minimum() * 0.5;
}

}  // namespace

YRangeEdits ApplyYRange(AppliedYRange& range, Prompts& prompts, const QString& yText,
                        const QString& dYText, QChar separator)
{
    YRangeEdits edits;
    // A number beyond the double range, or one whose bounds Y +- dY are, is
    // refused like a text that is not a number: an infinite bound would
    // leave the range unusable.
    const auto y = ParseNumber(yText);
    if (!y || !std::isfinite(*y)) {
        prompts.Error(QStringLiteral("Ошибка ввода Y"));
        edits.yText = WriteBackText(RangeCentre(range), separator);
        return edits;
    }
    const auto dy = ParseNumber(dYText);
    const double top = dy ? *y + *dy : 0.0;
    const double bottom = dy ? *y - *dy : 0.0;
    if (!dy || !std::isfinite(top) || !std::isfinite(bottom)) {
        prompts.Error(QStringLiteral("Ошибка ввода dY"));
        edits.dYText = WriteBackText(range.Maximum() - RangeCentre(range), separator);
        return edits;
    }
    // A negative half-range would invert the range; refuse it before any
    // bound moves, so the range never ends up half-changed.
    if (*dy < 0) {
        prompts.Error(NegativeHalfRangeText());
        return edits;
    }
    // Raise the top first when the range moves up, lower the bottom first
    // otherwise, so that no single assignment inverts the range.
    if (top > range.Maximum()) {
        range.SetMaximum(top);
        range.SetMinimum(bottom);
        range.SetMaximum(top);
    } else {
        range.SetMinimum(bottom);
        range.SetMaximum(top);
    }
    return edits;
}

}  // namespace rm9::channels
