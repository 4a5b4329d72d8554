#pragma once

#include "common/Prompts.h"

#include <QString>
#include <optional>

namespace rm9::channels {

// The chart's vertical axis bounds. Each assignment is checked against the
// other bound as it stands: a Minimum above Maximum, or a Maximum below
// Minimum, is refused with CommandError and changes nothing.
class YAxis {
public:
    virtual ~YAxis() = default;
    virtual double Minimum() const = 0;
    virtual double Maximum() const = 0;
    void SetMinimum(double value);
    void SetMaximum(double value);

protected:
    virtual void StoreMinimum(double value) = 0;
    virtual void StoreMaximum(double value) = 0;
};

// What ApplyYRange leaves for the edits: a text to write back after an input
// error (in the write-back format), or nothing.
struct YRangeEdits {
    std::optional<QString> yText;  // Y, the centre
    std::optional<QString> dYText;  // dY, the half-range
};

// Sets the axis from the texts of Edit2 (centre Y) and Edit1 (half-range dY).
// Errors go to `prompts`: "Ошибка ввода Y", "Ошибка ввода dY", and a negative
// half-range, which is refused before the axis is touched.
YRangeEdits ApplyYRange(YAxis& axis, Prompts& prompts, const QString& yText,
                        const QString& dYText, QChar separator);

// The message for a negative half-range.
QString NegativeHalfRangeText();

// Write-back format: 8 significant digits, exactly 2 decimals.
QString WriteBackText(double value, QChar separator);

}  // namespace rm9::channels
