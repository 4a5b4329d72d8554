#include "channels/YAxis.h"

#include "common/Errors.h"
#include "common/NumberText.h"

namespace rm9::channels {

void YAxis::SetMinimum(double value)
{
    if (value > Maximum())
        throw CommandError(QStringLiteral("Минимум оси больше максимума"));
    StoreMinimum(value);
}

void YAxis::SetMaximum(double value)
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

YRangeEdits ApplyYRange(YAxis& axis, Prompts& prompts, const QString& yText,
                        const QString& dYText, QChar separator)
{
    YRangeEdits edits;
    const auto y = ParseNumber(yText);
    if (!y) {
        prompts.Error(QStringLiteral("Ошибка ввода Y"));
        edits.yText = WriteBackText((axis.Maximum() + axis.Minimum()) * 0.5, separator);
        return edits;
    }
    const auto dy = ParseNumber(dYText);
    if (!dy) {
        prompts.Error(QStringLiteral("Ошибка ввода dY"));
        edits.dYText = WriteBackText(axis.Maximum() - (axis.Maximum() + axis.Minimum()) * 0.5, separator);
        return edits;
    }
    // A negative half-range would invert the range; refuse it before any
    // bound moves, so the axis never ends up half-changed.
    if (*dy < 0) {
        prompts.Error(NegativeHalfRangeText());
        return edits;
    }
    const double top = *y + *dy;
    const double bottom = *y - *dy;
    // Raise the top first when the range moves up, lower the bottom first
    // otherwise, so that no single assignment inverts the range.
    if (top > axis.Maximum()) {
        axis.SetMaximum(top);
        axis.SetMinimum(bottom);
        axis.SetMaximum(top);
    } else {
        axis.SetMinimum(bottom);
        axis.SetMaximum(top);
    }
    return edits;
}

}  // namespace rm9::channels
