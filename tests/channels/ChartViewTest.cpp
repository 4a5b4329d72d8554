#include "channels/ChartView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace rm9::channels {
namespace {

// Bottom-axis ranges and whether every tick label shows its tick exactly:
// steps of 1, 2 or 5 times a power of ten, never finer than 0.1.
struct TickCase {
    const char* name;
    double lower;
    double upper;
};

class BottomAxisTicks : public testing::TestWithParam<TickCase> {};

TEST_P(BottomAxisTicks, LabelsShowTheirTicksExactly)
{
    ChartView chart;
    QVector<double> ticks;
    QVector<double> subTicks;
    QVector<QString> labels;
    chart.xAxis->ticker()->generate(QCPRange(GetParam().lower, GetParam().upper), QLocale::c(), QLatin1Char('g'), 6,
                                    ticks, &subTicks, &labels);
    ASSERT_GE(ticks.size(), 2);
    ASSERT_EQ(labels.size(), ticks.size());
    for (int i = 0; i < ticks.size(); ++i) {
        bool ok = false;
        const double shown = QString(labels[i]).remove(QLatin1Char(',')).toDouble(&ok);
        ASSERT_TRUE(ok) << labels[i].toStdString();
        EXPECT_NEAR(shown, ticks[i], 1e-9 * std::max(1.0, std::fabs(ticks[i])))
            << "tick " << ticks[i] << " labelled " << labels[i].toStdString();
    }
    const double step = ticks[1] - ticks[0];
    EXPECT_GE(step, 0.1 - 1e-12);
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
        << "step " << step;
}

INSTANTIATE_TEST_SUITE_P(Ranges, BottomAxisTicks, testing::Values(
    TickCase{"TwoSeconds", 0, 2},             // ticks 0.25 apart would read 0.3, 0.8, 1.3
    TickCase{"TwentySeconds", 0, 20},         // 2.5 apart: no 1-2-5 step
    TickCase{"FractionOfASecond", 0, 0.4},    // finer than 0.1 cannot be labelled
    TickCase{"NarrowLate", 1000.05, 1000.35},
    TickCase{"HalfAnHour", 0, 1800},
    TickCase{"ADay", 0, 86400},
    TickCase{"Shifted", 3.3, 5.4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChartView, EightHiddenGraphsNoLegendAndTheStartRange)
{
    ChartView chart;
    EXPECT_EQ(chart.objectName(), QStringLiteral("Chart1"));
    ASSERT_EQ(chart.graphCount(), 8);
    EXPECT_FALSE(chart.legend->visible());
    for (int k = 1; k <= 8; ++k) {
        EXPECT_FALSE(chart.graph(k - 1)->visible());
        EXPECT_EQ(chart.graph(k - 1)->pen().color(), ChartView::LineColor(k));
    }
    EXPECT_EQ(chart.yAxis->range().lower, -4000);
    EXPECT_EQ(chart.yAxis->range().upper, 4000);
    EXPECT_NE(ChartView::LineColor(8), ChartView::LineColor(5));
}

TEST(ChartView, ManyAppendsAreDrawnOnceInTheNextEventLoopTurn)
{
    ChartView chart;
    chart.resize(400, 300);
    chart.SeriesOf(1).SetActive(true);
    QCoreApplication::processEvents();
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    for (int i = 0; i < 1000; ++i)
        chart.SeriesOf(1).Append(i, i);
    EXPECT_EQ(replots.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
}

TEST(ChartView, BottomAxisFollowsShownSeriesUntilZoomedAndDoubleClickResets)
{
    ChartView chart;
    chart.resize(400, 300);
    chart.SeriesOf(2).SetActive(true);
    chart.SeriesOf(2).Append(10, 1);
    chart.SeriesOf(2).Append(50, 2);
    chart.SeriesOf(3).Append(500, 2);  // hidden: does not widen the axis
    chart.replot();
    EXPECT_EQ(chart.xAxis->range().lower, 10);
    EXPECT_EQ(chart.xAxis->range().upper, 50);

    chart.LeftAxis().SetMaximum(100);
    chart.LeftAxis().SetMinimum(0);
    chart.yAxis->setRange(20, 30);  // as a zoom would
    chart.xAxis->setRange(0, 1);
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, QPoint(200, 150));
    chart.replot();
    EXPECT_EQ(chart.yAxis->range().lower, 0);
    EXPECT_EQ(chart.yAxis->range().upper, 100);
    EXPECT_EQ(chart.xAxis->range().lower, 10);
    EXPECT_EQ(chart.xAxis->range().upper, 50);
}

}  // namespace
}  // namespace rm9::channels
