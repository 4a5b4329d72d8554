#pragma once

// ElapsedTicker: the bottom axis's ticks and labels (elapsed seconds).

#include <qcustomplot.h>

namespace rm9::channels {

// Labels in the form "#,##0.#": grouped thousands, at most one decimal.
class ElapsedTicker final : public QCPAxisTicker {
protected:
    // Steps of 1, 2 or 5 times a power of ten, never finer than 0.1, so that
    // the one-decimal labels show every tick exactly (ticks 0.25 apart would
    // read 0.3, 0.8, 1.3).
    double getTickStep(const QCPRange& range) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
};

}  // namespace rm9::channels
