#include "channels/ChartView.h"
#include "channels/AxisRange.h"
#include "channels/PointStore.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include <cmath>
#include <limits>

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

TEST(ChartView, EightHiddenLinesNoLegendAndTheStartRange)
{
    ChartView chart;
    EXPECT_EQ(chart.objectName(), QStringLiteral("Chart1"));
    ASSERT_EQ(chart.plottableCount(), 8);
    EXPECT_EQ(chart.legend, nullptr);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(chart.plottable(k - 1), &chart.LineOf(k));
        EXPECT_FALSE(chart.LineOf(k).visible());
        EXPECT_EQ(chart.LineOf(k).pen().color(), ChartView::LineColor(k));
    }
    EXPECT_EQ(chart.yAxis->range().lower, -4000);
    EXPECT_EQ(chart.yAxis->range().upper, 4000);
    EXPECT_NE(ChartView::LineColor(8), ChartView::LineColor(5));
}

// A 400 x 300 chart, Y from -2000 to 2000, channel 1 shown.
void ShowChannelOne(ChartView& chart)
{
    chart.resize(400, 300);
    chart.YRange().SetMaximum(2000);
    chart.YRange().SetMinimum(-2000);
    chart.SeriesOf(1).SetActive(true);
}

// The charts under test run on a clock of the test's own: a frame's wait
// passes at once. This lets more than the longest wait of a frame pass and
// serves the frame that waits, as the pace's timer would have by then.
void PassFrameWait(qint64& now, ChartView& chart)
{
    QCoreApplication::processEvents();
    now += DisplayPace::kLongestWaitMs + 10;
    chart.RequestRedraw(RedrawCause::DataHandled);
    QCoreApplication::processEvents();
}

// A chart on screen with one shown channel, drawn once and then left idle.
class ShownChart : public testing::Test {
protected:
    void SetUp() override
    {
        ShowChannelOne(chart);
        for (int i = 0; i <= 100; ++i)
            chart.SeriesOf(1).Append(i, i);
        chart.replot();
        PassFrameWait(now, chart);  // idle for longer than a frame
    }
    void SendWheel(int steps)
    {
        const QPointF at = chart.axisRect()->rect().center();
        QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&chart, &wheel);
    }
    void RightDrag(int dx)
    {
        const QPointF from = chart.axisRect()->rect().center();
        const QPointF to = from + QPointF(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, chart.mapToGlobal(from), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                         Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, to, chart.mapToGlobal(to), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&chart, &press);
        QCoreApplication::sendEvent(&chart, &move);
        QCoreApplication::sendEvent(&chart, &release);
    }
    qint64 now = 0;
    ChartView chart{nullptr, [this] { return now; }};
};

TEST_F(ShownChart, ManyChangesAfterAQuietSpellAreDrawnOnceInTheNextEventLoopTurn)
{
    QSignalSpy replots(&chart, &QCustomPlot::afterReplot);
    for (int i = 101; i < 1000; ++i)
        chart.SeriesOf(1).Append(i, i);
    chart.SeriesOf(1).SetY(3, 7);
    EXPECT_EQ(replots.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(replots.count(), 1);
    EXPECT_EQ(chart.xAxis->range().upper, 999);
}

TEST_F(ShownChart, NothingThatCannotShowAsksForARedraw)
{
    chart.SeriesOf(2).Append(5, 5);  // a hidden channel
    chart.SeriesOf(1).SetActive(true);  // already shown
    EXPECT_FALSE(chart.ReplotPending());
    chart.SeriesOf(2).SetActive(true);
    EXPECT_TRUE(chart.ReplotPending());
}

TEST_F(ShownChart, ZoomingBackInTimeIsShownAndHomeReturnsToTheLiveView)
{
    SendWheel(3);  // zoom in about the middle: the newest point leaves the view
    EXPECT_EQ(chart.HorizontalView(), ChartView::XView::Fixed);
    const QCPRange looked = chart.xAxis->range();
    EXPECT_LT(looked.upper, 100);
    QCoreApplication::processEvents();
    chart.replot();
    EXPECT_TRUE(chart.ViewChanged());
    EXPECT_TRUE(chart.ViewNote().contains(QStringLiteral("Home")));
    // The applied vertical range stays what the edits set.
    EXPECT_EQ(chart.YRange().Minimum(), -2000);
    EXPECT_EQ(chart.YRange().Maximum(), 2000);

    // New points beyond the view change nothing on the screen.
    PassFrameWait(now, chart);
    chart.SeriesOf(1).Append(101, 0);
    chart.SeriesOf(1).Append(102, 0);
    EXPECT_FALSE(chart.ReplotPending());
    chart.replot();
    EXPECT_EQ(chart.xAxis->range(), looked);

    QTest::keyClick(&chart, Qt::Key_Home);
    chart.replot();
    EXPECT_EQ(chart.HorizontalView(), ChartView::XView::Whole);
    EXPECT_FALSE(chart.ViewChanged());
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 102));
    EXPECT_EQ(chart.yAxis->range(), QCPRange(-2000, 2000));
}

TEST_F(ShownChart, PanningToTheNewestPointKeepsFollowingIt)
{
    const double width = chart.xAxis->range().size();
    RightDrag(-40);  // drag left: the view moves later than the newest point
    EXPECT_EQ(chart.HorizontalView(), ChartView::XView::FollowEnd);
    const double gap = chart.xAxis->range().upper - 100;
    EXPECT_GT(gap, 0);
    for (int i = 101; i <= 500; ++i)
        chart.SeriesOf(1).Append(i, i);
    chart.replot();
    EXPECT_DOUBLE_EQ(chart.xAxis->range().size(), width);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, 500 + gap);

    RightDrag(+200);  // back in time
    EXPECT_EQ(chart.HorizontalView(), ChartView::XView::Fixed);
}

TEST_F(ShownChart, ContextMenuAndDoubleClickReturnToTheAppliedRangeAndTheWholeView)
{
    std::unique_ptr<QMenu> idle(chart.BuildContextMenu());
    QAction* back = idle->findChild<QAction*>(QStringLiteral("ResetViewAction"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isEnabled());  // nothing to return from

    chart.yAxis->setRange(20, 30);  // as a zoom would
    SendWheel(2);
    std::unique_ptr<QMenu> menu(chart.BuildContextMenu());
    back = menu->findChild<QAction*>(QStringLiteral("ResetViewAction"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    chart.replot();
    EXPECT_FALSE(chart.ViewChanged());
    EXPECT_EQ(chart.yAxis->range(), QCPRange(-2000, 2000));
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));

    SendWheel(2);
    QTest::mouseDClick(&chart, Qt::LeftButton, {}, QPoint(200, 150));
    chart.replot();
    EXPECT_FALSE(chart.ViewChanged());
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));
}

TEST(ChartView, BottomAxisFollowsShownSeriesOnly)
{
    ChartView chart;
    chart.resize(400, 300);
    chart.SeriesOf(2).SetActive(true);
    chart.SeriesOf(2).Append(10, 1);
    chart.SeriesOf(2).Append(50, 2);
    chart.SeriesOf(2).Append(std::numeric_limits<double>::quiet_NaN(), 2);
    chart.SeriesOf(3).Append(500, 2);  // hidden: does not widen the axis
    chart.replot();
    EXPECT_EQ(chart.xAxis->range().lower, 10);
    EXPECT_EQ(chart.xAxis->range().upper, 50);
}

// What the line draws, in pixels.
class LineDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(400, 300);
        chart.SeriesOf(1).SetActive(true);
    }
    std::vector<QPolygonF> Lines()
    {
        chart.replot();
        return chart.LineOf(1).LinePolygons();
    }
    static qsizetype PointCount(const std::vector<QPolygonF>& lines)
    {
        qsizetype n = 0;
        for (const QPolygonF& l : lines)
            n += l.size();
        return n;
    }
    // The exact line taken to whole pixels, repeats left out.
    static std::vector<QPolygon> Pixelised(const std::vector<QPolygonF>& exact)
    {
        std::vector<QPolygon> out;
        for (const QPolygonF& line : exact) {
            QPolygon pixels;
            for (const QPointF& p : line) {
                const QPoint q(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
                if (pixels.isEmpty() || pixels.constLast() != q)
                    pixels.append(q);
            }
            out.push_back(pixels);
        }
        return out;
    }
    static QCPRange PixelYRange(const std::vector<QPolygonF>& lines)
    {
        double lower = 1e300;
        double upper = -1e300;
        for (const QPolygonF& l : lines) {
            for (const QPointF& p : l) {
                lower = std::min(lower, p.y());
                upper = std::max(upper, p.y());
            }
        }
        return QCPRange(lower, upper);
    }
    ChartView chart;
};

TEST_F(LineDrawing, FewPointsAreDrawnEachAsItIsAndNaNBreaksTheLine)
{
    for (int i = 0; i < 50; ++i)
        chart.SeriesOf(1).Append(i, i == 20 ? std::numeric_limits<double>::quiet_NaN() : i * 10.0);
    const std::vector<QPolygonF> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 20);
    EXPECT_EQ(lines[1].size(), 29);
    EXPECT_DOUBLE_EQ(lines[1].back().x(), chart.xAxis->coordToPixel(49));
    EXPECT_DOUBLE_EQ(lines[1].back().y(), chart.yAxis->coordToPixel(490));
}

// A million points: the drawing needs a few points per pixel column, and a
// single-point spike and dip anywhere (also one that arrived out of order, and
// after a filter-like rewrite) still reach the screen.
TEST_F(LineDrawing, ManyPointsAreDrawnPerPixelWithoutHidingAnExtreme)
{
    constexpr int kPoints = 1'000'000;
    std::vector<Point> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points.push_back({i * 0.01, 100.0 * std::sin(i * 1e-4)});
    points[123'457].y = 3000;
    chart.SeriesOf(1).ReplaceSorted(std::move(points));
    std::vector<QPolygonF> lines = Lines();
    const int width = chart.axisRect()->width();
    ASSERT_GT(width, 100);
    EXPECT_LE(PointCount(lines), 4 * (width + 2));
    EXPECT_DOUBLE_EQ(PixelYRange(lines).lower, chart.yAxis->coordToPixel(3000));

    chart.SeriesOf(1).Append(7777.777, -3500);  // out of order: into the middle
    lines = Lines();
    EXPECT_DOUBLE_EQ(PixelYRange(lines).upper, chart.yAxis->coordToPixel(-3500));

    chart.SeriesOf(1).SetY(123'457, 0);  // the spike is gone: so is its stroke
    std::vector<double> ys = chart.SeriesOf(1).AllY();
    chart.SeriesOf(1).SetAllY(ys);
    lines = Lines();
    EXPECT_GT(PixelYRange(lines).lower, chart.yAxis->coordToPixel(200));

    // Zoomed in to well under a point per pixel: every point in view is drawn
    // as it is, with one more on either side.
    const QPointF at = chart.axisRect()->rect().center();
    QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, 120 * 60), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
    lines = Lines();
    const QCPRange view = chart.xAxis->range();
    ASSERT_LT(view.size(), 2.0);
    const qsizetype first = chart.LineOf(1).Points().LowerBound(view.lower);
    const qsizetype last = chart.LineOf(1).Points().UpperBound(view.upper);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), last - first + 2);
    for (qsizetype i = first - 1; i <= last; ++i) {
        EXPECT_DOUBLE_EQ(lines[0][i - first + 1].x(), chart.xAxis->coordToPixel(chart.SeriesOf(1).X(i)));
        EXPECT_DOUBLE_EQ(lines[0][i - first + 1].y(), chart.yAxis->coordToPixel(chart.SeriesOf(1).Y(i)));
    }
}

// What the screen shows without antialiasing is the exact line taken to
// whole pixels (each point to the pixel it falls in, repeats left out), in
// every view: many points a column (the columns' pixel rows are kept between
// frames), a few, under one; after the vertical range or the size changed.
TEST_F(LineDrawing, TheScreenLineIsTheExactLineOnWholePixelsInEveryView)
{
    constexpr int kPoints = 1'000'000;
    std::vector<Point> points;
    points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points.push_back({i * 0.01, 1500.0 * std::sin(i * 3e-5) + (i % 1000 == 0 ? 900 : 0)});
    points[400'000].y = std::numeric_limits<double>::quiet_NaN();
    for (int i = 600'000; i < 600'100; ++i)
        points[static_cast<size_t>(i)].y = std::numeric_limits<double>::quiet_NaN();  // a break
    chart.SeriesOf(1).ReplaceSorted(std::move(points));
    auto pixelised = [](const std::vector<QPolygonF>& exact) { return Pixelised(exact); };
    auto resize = [&](int width, int height) {  // the chart is not shown: its resize event is sent by hand
        const QSize old = chart.size();
        chart.resize(width, height);
        QResizeEvent event(chart.size(), old);
        QCoreApplication::sendEvent(&chart, &event);
    };
    auto check = [&](const char* view) {
        chart.replot();
        const std::vector<QPolygon> screen = chart.LineOf(1).ScreenPolygons();
        EXPECT_EQ(screen, pixelised(chart.LineOf(1).LinePolygons())) << view;
        EXPECT_FALSE(screen.empty()) << view;
    };
    check("whole");
    check("whole, again");
    chart.YRange().SetMaximum(800);
    check("the applied range changed");
    resize(523, 217);
    check("resized");
    chart.SeriesOf(1).Append(10'000.5, 1999);  // into the last column
    check("a new point");
    // Thousands of points a column: edges on chunk edges, no extreme hidden.
    resize(130, 217);
    check("thousands a column");
    ASSERT_GE(chart.SeriesOf(1).Count() / chart.axisRect()->width(), 2 * PointStore::kChunkSize);
    int top = std::numeric_limits<int>::max();
    for (const QPolygon& line : chart.LineOf(1).ScreenPolygons())
        for (const QPoint& p : line)
            top = std::min(top, p.y());
    double highest = -1e300;
    for (double y : chart.SeriesOf(1).AllY())
        if (std::isfinite(y))
            highest = std::max(highest, y);
    EXPECT_EQ(top, static_cast<int>(std::floor(chart.yAxis->coordToPixel(highest))));
    chart.SeriesOf(1).Append(10'001, -1999);
    check("thousands a column, a new point");
    resize(523, 217);
    const double width = chart.axisRect()->width();
    chart.ShowKeyRange(QCPRange(3000, 3000 + width * 3 * 0.01));  // three points a column
    check("three a column");
    chart.ShowKeyRange(QCPRange(3000, 3000 + width * 0.5 * 0.01));  // under one a column
    check("half a point a column");
    chart.ShowKeyRange(QCPRange(5990, 5990 + width * 3 * 0.01));
    check("three a column, across a break");
    EXPECT_EQ(chart.LineOf(1).ScreenPolygons().size(), 2u);
    chart.ShowKeyRange(QCPRange(3995, 3995 + width * 2 * 0.01));
    check("two a column, across a lone NaN");
}

// At every frame of a run the screen line goes on from the last trace (only
// the points appended since are traced): the same pixels as a trace of all
// the points, across repeats on one pixel, breaks, a lone point and points
// beyond the view; and traced anew when the view changes.
TEST_F(LineDrawing, AScreenLineTracedPointByPointIsTheWholeLine)
{
    chart.ShowKeyRange(QCPRange(0, 100));
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 300; ++i) {
        const double x = i * 0.4;  // past the view's end from the 251st point on
        const double y = i % 50 == 10 || i % 50 == 12 ? kNaN : i % 7 == 0 ? 1500 : 300 * std::sin(i * 0.1);
        chart.SeriesOf(1).Append(x, y);
        if (i % 9 == 0)
            chart.SeriesOf(1).Append(x, y);  // the same pixel again
        chart.replot();
        ASSERT_EQ(chart.LineOf(1).ScreenPolygons(), Pixelised(chart.LineOf(1).LinePolygons())) << "point " << i;
        if (i == 150) {
            chart.YRange().SetMaximum(1000);
            chart.replot();
            ASSERT_EQ(chart.LineOf(1).ScreenPolygons(), Pixelised(chart.LineOf(1).LinePolygons())) << "new range";
        }
    }
}

// While a run records over a long history the view only widens: a line of
// hundreds or thousands of points a column then goes on from its last trace,
// only the last column traced again, and the screen line stays the exact line
// on whole pixels (new extremes, a NaN and a break in the history included).
TEST_F(LineDrawing, AWideningViewRetracesOnlyTheLastColumnAndStaysExact)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [perColumn, width] : {std::pair{1000, 400}, std::pair{10000, 120}}) {
        chart.resize(width, 300);
        chart.replot();
        const qsizetype count = perColumn * chart.axisRect()->width();
        std::vector<Point> points;
        points.reserve(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            points.push_back({double(i) / 1000, 100 * std::sin(double(i) * 1e-4) + (i % 7777 == 0 ? 60 : 0)});
        for (qsizetype i = count / 3; i < count / 3 + 3 * perColumn; ++i)
            points[static_cast<size_t>(i)].y = kNaN;  // a break
        chart.SeriesOf(1).ReplaceSorted(std::move(points));
        ChannelLine& line = chart.LineOf(1);
        qsizetype next = count;
        int checkedGoingOn = 0;
        for (int frame = 0; frame < 300; ++frame) {
            for (int k = 0; k < 3; ++k, ++next) {
                const double y = frame % 50 == 49 && k == 0 ? 170.0 + frame : frame == 120 ? kNaN : std::sin(frame * 0.3);
                chart.SeriesOf(1).Append(double(next) / 1000, y);
            }
            chart.ShowKeyRange(QCPRange(0, double(next - 1) / 1000));
            const qsizetype goneOn = line.ScreenTracesGoneOn();
            chart.replot();
            const std::vector<QPolygon> screen = line.ScreenPolygons();
            if (line.ScreenTracesGoneOn() > goneOn && frame % 3 == 0) {
                ASSERT_EQ(screen, Pixelised(line.LinePolygons())) << perColumn << " a column, frame " << frame;
                ++checkedGoingOn;
            }
        }
        EXPECT_GE(checkedGoingOn, 20) << perColumn << " a column";
    }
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

// A load hands its store to the chart's series: what is drawn then is the
// new points, as if they had been there from the start. The old points had
// the same count and X range, so a picture or summary kept of them would
// pass for the new one unless the store's revision changed.
TEST(ChartView, PointsTakenFromAStoreAreDrawnAsTheirOwn)
{
    std::vector<Point> old;
    std::vector<Point> loaded;
    for (int i = 0; i < 30'000; ++i) {
        old.push_back({i * 0.01, 1500 * std::sin(i * 1e-3)});
        loaded.push_back({i * 0.01, -1000 + 3 * std::fmod(i, 700.0)});
    }
    ChartView fresh;
    ShowChannelOne(fresh);
    fresh.SeriesOf(1).ReplaceSorted(loaded);
    fresh.replot();

    ChartView chart;
    ShowChannelOne(chart);
    chart.SeriesOf(1).ReplaceSorted(old);
    chart.replot();
    const QImage before = chart.grab().toImage();
    PointStore store;
    ASSERT_TRUE(store.Load(qsizetype(loaded.size()), [&, at = size_t(0)](Point* to, qsizetype n) mutable {
        std::copy(loaded.begin() + qsizetype(at), loaded.begin() + qsizetype(at) + n, to);
        at += size_t(n);
        return true;
    }));
    chart.SeriesOf(1).TakePoints(store);
    chart.replot();

    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(chart.SeriesOf(1).Count(), 30'000);
    const QImage after = chart.grab().toImage();
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == fresh.grab().toImage());
}

// The live end of a long run: frames that would change no pixel are not
// drawn, and what the screen shows then is what a full redraw draws.
class LiveFrames : public testing::Test {
protected:
    void SetUp() override
    {
        ShowChannelOne(chart);
        // Shown: a hidden widget's picture is taken after a resize, which redraws it.
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        std::vector<Point> points;
        for (int i = 0; i < 200'000; ++i)
            points.push_back({i * 0.1 - 20'003.05, 500 * std::sin(i * 1e-3)});  // no tick comes into view
        lastX = points.back().x;
        lastY = points.back().y;
        chart.SeriesOf(1).ReplaceSorted(std::move(points));
        ServeFrame();
    }
    void ServeFrame() { PassFrameWait(now, chart); }
    // A point a tenth of a second after the last, at the last point's height.
    void AppendQuietPoint()
    {
        lastX += 0.1;
        chart.SeriesOf(1).Append(lastX, lastY);
        ServeFrame();
    }
    qint64 now = 0;
    ChartView chart{nullptr, [this] { return now; }};
    double lastX = 0;
    double lastY = 0;
};

TEST_F(LiveFrames, NewPointsThatChangeNoPixelAreNotDrawnAndTheScreenStaysExact)
{
    const qint64 drawn = chart.FramesDrawn();
    const qint64 skipped = chart.FramesSkipped();
    ASSERT_GT(drawn, 0);
    for (int i = 0; i < 5; ++i)
        AppendQuietPoint();
    EXPECT_EQ(chart.FramesDrawn(), drawn);
    EXPECT_EQ(chart.FramesSkipped(), skipped + 5);
    EXPECT_EQ(chart.xAxis->range().upper, lastX);  // the axis follows all the same

    const QImage shown = chart.grab().toImage();
    chart.replot();
    EXPECT_EQ(chart.grab().toImage(), shown);

    // A redraw the frames did not make (a picture, a zoom): the next frame is drawn.
    AppendQuietPoint();
    EXPECT_EQ(chart.FramesDrawn(), drawn + 1);

    // A spike widens the last column's stroke: drawn.
    lastX += 0.1;
    chart.SeriesOf(1).Append(lastX, 1900);
    ServeFrame();
    EXPECT_EQ(chart.FramesDrawn(), drawn + 2);
    const QImage spiked = chart.grab().toImage();
    EXPECT_TRUE(spiked != shown);
    chart.replot();
    EXPECT_TRUE(chart.grab().toImage() == spiked);
}

TEST_F(LiveFrames, ChangesOtherThanNewPointsAreAlwaysDrawn)
{
    const qint64 drawn = chart.FramesDrawn();
    chart.SeriesOf(1).SetY(0, chart.SeriesOf(1).Y(0));  // the same value: still drawn
    ServeFrame();
    EXPECT_EQ(chart.FramesDrawn(), drawn + 1);
    chart.YRange().SetMaximum(2000);
    ServeFrame();
    EXPECT_EQ(chart.FramesDrawn(), drawn + 2);
}

// While a run records, the whole view ends on the next round step past the
// newest point, so points that come within a step leave the rest of the
// picture as it is: the frame draws only the part of the lines that changed,
// and the screen is what a full redraw draws. A change that reaches the
// axes' ticks is drawn whole.
TEST(ChartView, WhileRecordingNewPointsDrawOnlyWhatTheyChangeAndTheScreenStaysExact)
{
    qint64 now = 0;
    ChartView chart(nullptr, [&] { return now; });
    ShowChannelOne(chart);
    // Shown: a hidden widget's picture is taken after a resize, which redraws it.
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.SeriesOf(3).SetActive(true);
    std::vector<Point> history;
    for (int i = 0; i <= 300; ++i)  // about a point a pixel: every point drawn as it is
        history.push_back({i * 0.12, 800 * std::sin(i * 0.05)});
    chart.SeriesOf(1).ReplaceSorted(history);
    for (Point& p : history)
        p.y = -p.y / 2;
    chart.SeriesOf(3).ReplaceSorted(history);
    chart.SetRecording(true);
    auto serveFrame = [&] { PassFrameWait(now, chart); };
    serveFrame();
    double x = 36;
    ASSERT_EQ(chart.xAxis->range().upper, 37);  // the next whole second: steps of 1 s

    auto expectFullRedrawShowsTheSame = [&](const char* when) {
        const QImage shown = chart.grab().toImage();
        chart.replot();
        EXPECT_TRUE(chart.grab().toImage() == shown) << when;
    };
    // A steep segment, then a point that comes late (a smaller X) and turns
    // the line up before it: the segment's pixels are gone.
    const qint64 firstLinesOnly = chart.FramesOfLinesOnly();
    x = 36.5;
    chart.SeriesOf(1).Append(x, -1500);
    serveFrame();
    chart.SeriesOf(1).Append(36.25, 1800);
    serveFrame();
    EXPECT_EQ(chart.FramesOfLinesOnly(), firstLinesOnly + 2);
    expectFullRedrawShowsTheSame("a late point");

    auto append = [&](int channel, double y) {
        x += 0.016;
        chart.SeriesOf(channel).Append(x, y);
        serveFrame();
    };
    for (int round = 0; round < 3; ++round) {
        const qint64 drawn = chart.FramesDrawn();
        const qint64 linesOnly = chart.FramesOfLinesOnly();
        append(2, 0);  // a hidden channel: nothing to draw
        for (int i = 0; i < 8; ++i)
            append(i % 2 == 0 ? 1 : 3, 300.0 * (i + round) - 900);
        EXPECT_EQ(chart.xAxis->range().upper, 37) << round;
        // The first frame after a redraw not made by the frames is whole.
        EXPECT_EQ(chart.FramesOfLinesOnly() - linesOnly, 7) << round;
        EXPECT_EQ(chart.FramesDrawn() - drawn, 8) << round;
        expectFullRedrawShowsTheSame("lines only");
    }
    // Down to the bottom axis's ticks: drawn whole, and still exact.
    append(1, 0);
    const qint64 linesOnly = chart.FramesOfLinesOnly();
    append(1, -2000);
    EXPECT_EQ(chart.FramesOfLinesOnly(), linesOnly);
    expectFullRedrawShowsTheSame("at the axis");

    // The run ends: the view is the data's own range again.
    chart.SetRecording(false);
    serveFrame();
    EXPECT_EQ(chart.xAxis->range().upper, x);
}

}  // namespace
}  // namespace rm9::channels
