#include "channels/PixelLines.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <random>

namespace rm9::channels {
namespace {

constexpr QRgb kBackground = 0xffffffff;
constexpr QRgb kInk = 0xff123456;

QImage Blank(QImage::Format format = QImage::Format_RGB32)
{
    QImage image(200, 150, format);
    image.fill(kBackground);
    return image;
}

std::vector<QPoint> Inked(const QImage& image)
{
    std::vector<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kBackground)
                out.push_back({x, y});
    return out;
}

// Whether every point of `a` has one of `b` at most one pixel away.
bool Within1(const std::vector<QPoint>& a, const QImage& b)
{
    for (const QPoint& p : a) {
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx)
                near = b.valid(p.x() + dx, p.y() + dy) && b.pixel(p.x() + dx, p.y() + dy) != kBackground;
        if (!near)
            return false;
    }
    return true;
}

// Chart-like lines (short steps, long strokes, runs off the clip by a few
// pixels) drawn into the pixels and by a painter without antialiasing: the
// same line to within a pixel, inside the clip only, every vertex inside it set.
TEST(PixelLines, DrawWhatThePainterDrawsWithinAPixelAndOnlyInsideTheClip)
{
    const QRect clip(20, 10, 160, 120);
    std::mt19937 random(7);
    for (int trial = 0; trial < 40; ++trial) {
        QPolygon line;
        QPoint at(15 + trial % 7, 60);
        for (int i = 0; i < 60; ++i) {
            line.append(at);
            const int step = trial % 3 == 0 ? 40 : 4;
            at += QPoint(int(random() % 4), int(random() % (2 * step + 1)) - step);
            at.setY(std::clamp(at.y(), 5, 140));
        }
        QImage mine = Blank();
        ASSERT_TRUE(DrawPixelPolyline(mine, clip, line, kInk));
        // The painter's line clipped, and whole (at the clip's edge the
        // nearest pixel of the painter's line may lie outside the clip).
        auto paint = [&](bool clipped) {
            QImage image = Blank();
            QPainter painter(&image);
            if (clipped)
                painter.setClipRect(clip);
            painter.setPen(QPen(QColor::fromRgb(kInk), 1));
            painter.drawPolyline(line);
            return image;
        };
        const QImage painted = paint(true);
        const std::vector<QPoint> mineInk = Inked(mine);
        const std::vector<QPoint> paintedInk = Inked(painted);
        ASSERT_FALSE(mineInk.empty());
        EXPECT_TRUE(Within1(mineInk, paint(false))) << "trial " << trial;
        EXPECT_TRUE(Within1(paintedInk, mine)) << "trial " << trial;
        for (const QPoint& p : mineInk) {
            ASSERT_TRUE(clip.contains(p)) << p.x() << "," << p.y();
            ASSERT_EQ(mine.pixel(p), kInk);
        }
        for (const QPoint& p : line) {
            if (clip.contains(p)) {
                EXPECT_EQ(mine.pixel(p), kInk) << "vertex " << p.x() << "," << p.y();
            }
        }
        // A part drawn again: exactly the whole line's pixels there, none elsewhere.
        const QRect only(10 + trial * 4, 5 + trial % 9 * 12, 9 + trial % 5 * 11, 7 + trial % 4 * 20);
        const QImage blank = Blank();
        QImage part = Blank();
        ASSERT_TRUE(DrawPixelPolyline(part, clip, line, kInk, only));
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb expected = only.contains(x, y) ? mine.pixel(x, y) : blank.pixel(x, y);
                ASSERT_EQ(part.pixel(x, y), expected) << "trial " << trial << " at " << x << "," << y;
            }
        }
    }
}

TEST(PixelLines, APointIsItsPixelAndWhatItCannotDrawIsLeftUntouched)
{
    const QRect clip(0, 0, 200, 150);
    QImage image = Blank(QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(DrawPixelPolyline(image, clip, QPolygon({QPoint(7, 9)}), kInk));
    EXPECT_EQ(Inked(image), std::vector<QPoint>{QPoint(7, 9)});

    // Far off the image (a point a billion pixels away) and other formats:
    // the painter's work.
    const QPolygon far({QPoint(10, 10), QPoint(10, 1'000'000'000)});
    QImage untouched = Blank();
    EXPECT_FALSE(DrawPixelPolyline(untouched, clip, far, kInk));
    EXPECT_TRUE(Inked(untouched).empty());
    QImage rgb888 = Blank(QImage::Format_RGB888);
    EXPECT_FALSE(DrawPixelPolyline(rgb888, clip, QPolygon({QPoint(1, 1), QPoint(5, 5)}), kInk));
    EXPECT_TRUE(Inked(rgb888).empty());
}

}  // namespace
}  // namespace rm9::channels
