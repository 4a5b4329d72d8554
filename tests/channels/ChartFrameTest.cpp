// The pieces of a frame that draws only what the lines changed: the box of
// the changed pixels between two pictures of a line, and the copy of a kept
// picture back into the paint buffer. (That such frames leave the screen as
// a full redraw draws it is checked on the chart itself, in ChartViewTest.)

#include "channels/ChartFrame.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

namespace rm9::channels {
namespace {

TEST(ChartFrame, TheChangedBoxRunsFromThePointBeforeTheFirstChangeToTheEndsOfBoth)
{
    using Lines = std::vector<QPolygon>;
    const QPolygon run({{0, 50}, {10, 40}, {20, 45}, {30, 10}});
    struct Case {
        const char* name;
        Lines before, after;
        QRect box;
    };
    const Case cases[] = {
        {"the same", {run}, {run}, QRect()},
        {"both empty", {}, {}, QRect()},
        {"a point appended", {run}, {run + QPolygon({{40, 30}})}, QRect(QPoint(30, 10), QPoint(40, 30))},
        {"the last point moved", {run}, {QPolygon({{0, 50}, {10, 40}, {20, 45}, {30, 60}})},
         QRect(QPoint(20, 10), QPoint(30, 60))},
        {"the first point moved", {run}, {QPolygon({{0, 0}, {10, 40}, {20, 45}, {30, 10}})},
         QRect(QPoint(0, 0), QPoint(30, 50))},
        {"a line added after a break", {run}, {run, QPolygon({{50, 5}, {60, 7}})},
         QRect(QPoint(50, 5), QPoint(60, 7))},
        {"the line gone", {run}, {}, QRect(QPoint(0, 10), QPoint(30, 50))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangedLineBox(c.before, c.after), c.box) << c.name;
}

TEST(ChartFrame, CopiedPixelsAreThoseOfTheRectangleAtTheirPlace)
{
    QImage from(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < from.height(); ++y)
        for (int x = 0; x < from.width(); ++x)
            from.setPixel(x, y, qRgb(x * 20, y * 30, 7));
    QImage to(10, 10, QImage::Format_RGB32);
    to.fill(Qt::white);
    CopyPixels(from, QRect(2, 1, 3, 4), to, QPoint(5, 6));
    for (int y = 0; y < to.height(); ++y) {
        for (int x = 0; x < to.width(); ++x) {
            const bool inside = x >= 5 && x < 8 && y >= 6 && y < 10;
            const QRgb expected = inside ? from.pixel(x - 3, y - 5) : qRgb(255, 255, 255);
            EXPECT_EQ(to.pixel(x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace rm9::channels
