#pragma once

#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QRgb>

namespace rm9::channels {

// Draws a polyline one pixel wide in an opaque colour straight into a 32-bit
// image, each segment as the pixels of its Bresenham line, both ends
// included: what a painter draws with a one-pixel pen and no antialiasing, a
// pixel off at most where a segment passes exactly between two pixels, at a
// fraction of the painter's cost for lines of many short segments (a chart
// line on whole pixels). Only pixels inside `clip` and the image are set.
// Draws nothing and returns false when it cannot: a point far outside them,
// or an image of another format; the caller then draws the line with a
// painter.
// `only`, when valid, narrows the pixels set to that part of the clip (a part
// of the picture drawn again): they are the pixels the whole line sets
// there, and segments that do not reach it are not walked.
bool DrawPixelPolyline(QImage& image, const QRect& clip, const QPolygon& line, QRgb color, const QRect& only = QRect());

}  // namespace rm9::channels
