// DrawPixelPolyline: a one-pixel chart line written straight into the image
// (see PixelLines.h).

#include "channels/PixelLines.h"

#include <algorithm>
#include <cstdlib>

namespace rm9::channels {

bool DrawPixelPolyline(QImage& image, const QRect& clip, const QPolygon& line, QRgb color, const QRect& only)
{
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (line.isEmpty())
        return true;
    const QRect bounds = clip & image.rect();
    // Points a little outside are drawn up to the edge (a line runs on to
    // the point beyond the view); far ones are left to the painter, which
    // clips a segment without walking it.
    constexpr int kNear = 64;
    if (bounds.isEmpty() || !bounds.adjusted(-kNear, -kNear, kNear, kNear).contains(line.boundingRect()))
        return false;
    // The painter's own data: constBits() does not detach it from the painter.
    auto* const bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    const quint32 pixel = qPremultiply(color | 0xff000000u);
    const QRect drawn = only.isValid() ? bounds & only : bounds;
    if (drawn.isEmpty())
        return true;
    const int left = drawn.left();
    const int right = drawn.right();
    const int top = drawn.top();
    const int bottom = drawn.bottom();
    auto set = [&](int x, int y) {
        if (x >= left && x <= right && y >= top && y <= bottom)
            reinterpret_cast<quint32*>(bits + y * stride)[x] = pixel;
    };
    QPoint a = line.constFirst();
    set(a.x(), a.y());
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QPoint b = line.at(i);
        // A segment's pixels lie in the box of its ends.
        if (std::max(a.x(), b.x()) < left || std::min(a.x(), b.x()) > right || std::max(a.y(), b.y()) < top
            || std::min(a.y(), b.y()) > bottom) {
            a = b;
            continue;
        }
        const int dx = std::abs(b.x() - a.x());
        const int dy = -std::abs(b.y() - a.y());
        const int sx = a.x() < b.x() ? 1 : -1;
        const int sy = a.y() < b.y() ? 1 : -1;
        int err = dx + dy;
        int x = a.x();
        int y = a.y();
        while (x != b.x() || y != b.y()) {
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
            set(x, y);
        }
        a = b;
    }
    return true;
}

}  // namespace rm9::channels
