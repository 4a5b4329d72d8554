#include "channels/ChartView.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace rm9::channels {
namespace {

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

TEST(ChartView, BottomAxisFollowsTheFiniteXOfALoadedFile)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<Point> points;
        double lower, upper;
    };
    const Case cases[] = {
        {{{1, 0}, {5, 0}, {kNaN, 0}}, 1, 5},
        {{{-kInf, 0}, {3, 0}, {8, 0}, {kInf, 0}}, 3, 8},
        {{{std::numeric_limits<double>::denorm_min(), 0}, {100, 0}}, 0, 100},
    };
    for (const Case& c : cases) {
        ChartView chart;
        chart.resize(400, 300);
        chart.SeriesOf(4).SetActive(true);
        std::vector<Point> points = c.points;
        StableSortByX(points);
        chart.SeriesOf(4).ReplaceSorted(points);
        chart.replot();
        EXPECT_EQ(chart.xAxis->range().lower, c.lower) << c.upper;
        EXPECT_EQ(chart.xAxis->range().upper, c.upper) << c.upper;
    }
}

}  // namespace
}  // namespace rm9::channels
