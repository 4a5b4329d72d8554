// The ticks a frame keeps for an axis (AxisTicks): after every change of what
// they are made of they are the ticks made anew, and frames that change none
// of it get the same ticks.

#include "channels/ChartFrame.h"
#include "channels/ElapsedTicker.h"

#include <QLocale>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <functional>
#include <vector>

namespace rm9::channels {
namespace {

struct Ticks {
    std::vector<qint64> ticks;
    std::vector<qint64> values;
    bool operator==(const Ticks&) const = default;
};

Ticks Fresh(QCPAxis& axis, const QLocale& locale)
{
    Ticks t;
    AddTicks(t.ticks, t.values, axis, locale);
    return t;
}

Ticks Kept(AxisTicks& kept, QCPAxis& axis, const QLocale& locale)
{
    Ticks t{{1, 2}, {3}};  // appended to what is there
    kept.AddTo(t.ticks, t.values, axis, locale);
    t.ticks.erase(t.ticks.begin(), t.ticks.begin() + 2);
    t.values.erase(t.values.begin());
    return t;
}

TEST(AxisTicks, AreTheTicksMadeAnewAfterEachChangeOfWhatTheyAreMadeOf)
{
    QCustomPlot plot;
    plot.resize(600, 400);
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ElapsedTicker));
    plot.xAxis->setRange(0, 100);
    plot.yAxis->setRange(-50, 50);
    plot.replot();
    QLocale locale(QLocale::C);
    struct Step {
        const char* change;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"range moved", [&] { plot.xAxis->setRange(10, 110); plot.yAxis->setRange(-40, 60); }},
        {"range zoomed", [&] { plot.xAxis->setRange(10, 20); plot.yAxis->setRange(-4, 6); }},
        {"resized", [&] { plot.resize(800, 300); plot.replot(); }},
        {"more ticks", [&] { plot.xAxis->ticker()->setTickCount(12); plot.yAxis->ticker()->setTickCount(12); }},
        {"tick origin", [&] { plot.xAxis->ticker()->setTickOrigin(0.05); plot.yAxis->ticker()->setTickOrigin(0.05); }},
        {"no sub-ticks", [&] { plot.xAxis->setSubTicks(false); plot.yAxis->setSubTicks(false); }},
        {"no labels", [&] { plot.xAxis->setTickLabels(false); plot.yAxis->setTickLabels(false); }},
        {"labels again", [&] { plot.xAxis->setTickLabels(true); plot.yAxis->setTickLabels(true); }},
        {"reversed", [&] { plot.xAxis->setRangeReversed(true); plot.yAxis->setRangeReversed(true); }},
        {"logarithmic", [&] { plot.xAxis->setScaleType(QCPAxis::stLogarithmic); plot.xAxis->setRange(1, 1000);
                              plot.yAxis->setScaleType(QCPAxis::stLogarithmic); plot.yAxis->setRange(1, 1000); }},
        {"another ticker", [&] { plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog));
                                 plot.yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog)); }},
    };
    AxisTicks keptX;
    AxisTicks keptY;
    Ticks beforeX = Fresh(*plot.xAxis, locale);
    Ticks beforeY = Fresh(*plot.yAxis, locale);
    EXPECT_EQ(Kept(keptX, *plot.xAxis, locale), beforeX);
    EXPECT_EQ(Kept(keptY, *plot.yAxis, locale), beforeY);
    for (const Step& step : steps) {
        step.apply();
        const Ticks x = Fresh(*plot.xAxis, locale);
        const Ticks y = Fresh(*plot.yAxis, locale);
        // Each change makes other ticks on one axis at least: a kept list
        // that missed it would be seen.
        EXPECT_TRUE(x != beforeX || y != beforeY) << step.change;
        EXPECT_EQ(Kept(keptX, *plot.xAxis, locale), x) << step.change;
        EXPECT_EQ(Kept(keptY, *plot.yAxis, locale), y) << step.change;
        EXPECT_EQ(Kept(keptX, *plot.xAxis, locale), x) << step.change << ", again";
        beforeX = x;
        beforeY = y;
    }
}

// The locale and the number format are part of what the ticks are made of
// (the plot library asks the ticker with them).
TEST(AxisTicks, FollowTheLocaleAndTheNumberFormat)
{
    QCustomPlot plot;
    plot.resize(600, 400);
    plot.yAxis->setRange(0, 1e6);
    plot.replot();
    AxisTicks kept;
    const QLocale c(QLocale::C);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(Kept(kept, *plot.yAxis, c), Fresh(*plot.yAxis, c));
    EXPECT_EQ(Kept(kept, *plot.yAxis, russian), Fresh(*plot.yAxis, russian));
    plot.yAxis->setNumberFormat(QStringLiteral("f"));
    plot.yAxis->setNumberPrecision(3);
    EXPECT_EQ(Kept(kept, *plot.yAxis, russian), Fresh(*plot.yAxis, russian));
}

}  // namespace
}  // namespace rm9::channels
