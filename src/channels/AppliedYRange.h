#pragma once

// The applied Y range (what the Y/dY edits set) and the rule that sets it
// from the edits' texts.

#include "common/Prompts.h"

#include <QString>
#include <optional>

namespace rm9::channels {

// The chart's applied vertical range: the bounds the Y/dY edits set, kept
// apart from what a zoom shows. Each assignment is checked against the other
// bound as it stands: a Minimum above Maximum, or a Maximum below
// Minimum, is refused with CommandError and changes nothing.
class AppliedYRange {
public:
    virtual ~AppliedYRange() = default;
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

// Sets the range from the texts of the Y edit (centre) and the dY edit
// (half-range). Errors go to `prompts`: "Ошибка ввода Y", "Ошибка ввода dY",
// and a negative half-range, which is refused before the range is touched.
YRangeEdits ApplyYRange(AppliedYRange& range, Prompts& prompts, const QString& yText,
                        const QString& dYText, QChar separator);

// The message for a negative half-range.
QString NegativeHalfRangeText();

// Write-back format: 8 significant digits, exactly 2 decimals.
QString WriteBackText(double value, QChar separator);

}  // namespace rm9::channels
