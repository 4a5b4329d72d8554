// The line tracer's geometry without a chart or a display: pixels of
// coordinates, the screen line of a run of points, and a kept trace that goes
// on with new points and is the same as a trace of all of them.

#include "channels/LineTracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rm9::channels {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LineTracer, APixelIsTheOneACoordinateFallsIn)
{
    struct Case {
        double v;
        int pixel;
    };
    const Case cases[] = {{0.0, 0}, {0.99, 0}, {1.0, 1}, {-0.01, -1}, {-3.0, -3}, {2.5e12, 1'000'000'000},
                          {-kInf, -1'000'000'000}, {kNaN, -1'000'000'000}};
    for (const Case& c : cases)
        EXPECT_EQ(PixelOf(c.v), c.pixel) << c.v;
}

TEST(LineTracer, ALinearMapIsTheAxisFormula)
{
    const LinearMap horizontal{10, 20, 400, 50, 1};  // [10, 30] over 400 pixels from x = 50
    const LinearMap vertical{-100, 200, 300, 320, -1};  // [-100, 100] over 300 pixels up from y = 320
    EXPECT_DOUBLE_EQ(horizontal(10), 50);
    EXPECT_DOUBLE_EQ(horizontal(30), 450);
    EXPECT_DOUBLE_EQ(horizontal(15), 150);
    EXPECT_DOUBLE_EQ(vertical(-100), 320);
    EXPECT_DOUBLE_EQ(vertical(100), 20);
}

// On a map of one pixel a unit, each point goes to the pixel it falls in.
const LinearMap kUnit{0, 1, 1, 0, 1};

std::vector<QPolygon> ScreenLineOf(const std::vector<Point>& points)
{
    PointStore store;
    for (const Point& p : points)
        store.Append(p.x, p.y);
    ScreenLines lines;
    lines.AddRun(store, 0, store.Count(), kUnit, kUnit);
    return lines.Take();
}

TEST(LineTracer, TheScreenLineKeepsEachPixelOnceAndBreaksWherePointsAreNotFinite)
{
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::vector<QPolygon> lines;
    };
    const Case cases[] = {
        {"one pixel apart", {{0.5, 0.5}, {1.5, 2.5}, {2.5, 2.1}}, {QPolygon({{0, 0}, {1, 2}, {2, 2}})}},
        {"repeats on a pixel", {{0.1, 0.1}, {0.2, 0.9}, {1.1, 1.0}, {1.9, 1.2}}, {QPolygon({{0, 0}, {1, 1}})}},
        {"a line on one pixel is that pixel", {{3.1, 3.1}, {3.2, 3.3}}, {QPolygon({{3, 3}})}},
        {"a lone point is no line", {{1, 1}}, {}},
        {"NaN breaks", {{0, 0}, {1, 1}, {2, kNaN}, {3, 3}, {4, 4}},
         {QPolygon({{0, 0}, {1, 1}}), QPolygon({{3, 3}, {4, 4}})}},
        {"a lone point between breaks is left out", {{0, 0}, {1, kNaN}, {2, 2}, {3, kInf}, {4, 4}, {5, 5}},
         {QPolygon({{4, 4}, {5, 5}})}},
        {"far points keep within an int", {{0, 0}, {1, 1e15}}, {QPolygon({{0, 0}, {1, 1'000'000'000}})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScreenLineOf(c.points), c.lines) << c.name;
}

TEST(LineTracer, TheExactLineKeepsCoordinatesAndDropsALonePoint)
{
    ExactLines lines;
    lines.Add(0.25, 1.5);
    lines.Add(0.75, 1.5);
    lines.Break();
    lines.Add(3, 3);
    lines.Break();
    const std::vector<QPolygonF> out = lines.Take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], QPolygonF({{0.25, 1.5}, {0.75, 1.5}}));
}

// A kept trace goes on from the points it traced: at every point added its
// polygons are those of a trace of all the points; a change of the points
// (not an append) or of the axes traces anew.
TEST(LineTracer, AKeptTraceGoesOnWithNewPointsAndIsTheWholeTrace)
{
    PointStore store;
    ScreenTrace kept;
    auto traceKept = [&](const LinearMap& y) {
        ScreenLines lines(&kept);
        lines.AddRun(store, 0, store.Count(), kUnit, y);
        return lines.Take();
    };
    auto traceAll = [&](const LinearMap& y) {
        ScreenLines lines;
        lines.AddRun(store, 0, store.Count(), kUnit, y);
        return lines.Take();
    };
    for (int i = 0; i < 5000; ++i) {  // past a chunk of the store
        const double y = i % 97 == 5 ? kNaN : i % 3 == 0 ? 0.2 * (i % 50) : 7.5;
        store.Append(i * 0.3, y);
        ASSERT_EQ(traceKept(kUnit), traceAll(kUnit)) << "point " << i;
    }
    store.SetY(10, 1000);
    EXPECT_EQ(traceKept(kUnit), traceAll(kUnit)) << "a point changed";
    const LinearMap doubled{0, 1, 2, 0, 1};
    EXPECT_EQ(traceKept(doubled), traceAll(doubled)) << "the axis changed";
    EXPECT_NE(traceAll(doubled), traceAll(kUnit));
}

}  // namespace
}  // namespace rm9::channels
