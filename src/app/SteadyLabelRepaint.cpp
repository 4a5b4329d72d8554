// ShownGlyphs: the repaint of only the glyphs a new text changes (see
// SteadyLabelRepaint.h).

#include "app/SteadyLabelRepaint.h"

#include <QBackingStore>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace rm9::app {

namespace {

// The pixels a glyph may touch: its ink box, whole pixels, and a pixel more
// each way for the smoothing of its edges.
QRect InkOf(const QRawFont& font, quint32 glyph, QPointF at)
{
    const QRectF ink = font.boundingRect(glyph);
    // A glyph without ink, such as a space, returns before the margin is added; widening its empty
    // box would give a small area to repaint for nothing.
    if (ink.isEmpty())
        return {};
    // Ink from x 3.4 to 9.2 is rounded outwards to 3 to 10, then widened to 1 to 12.
    return ink.translated(at).toAlignedRect().adjusted(-2, -2, 2, 2);
}

}  // namespace

bool ShownGlyphs::ToKeptStore(const QWidget& label, QPainter& painter, QSize& store)
{
    QBackingStore* backing = label.window()->backingStore();
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // A paint into another device, such as a pixmap, says nothing about the store. The type check
    // also makes the cast to QImage below valid.
    if (!backing || !device || device != backing->paintDevice() || device->devType() != QInternal::Image)
        return false;
    const auto* image = static_cast<const QImage*>(device);
    // At a ratio of 1 the label's whole-number rectangles fall on whole pixels of the image.
    if (image->hasAlphaChannel() || image->devicePixelRatio() != 1.0)
        return false;
    store = backing->size();
    return true;
}

bool ShownGlyphs::Overlapped(const QWidget& label)
{
    QRect area = label.rect();
    const QWidget* w = &label;
    for (const QWidget* parent = label.parentWidget(); parent && !w->isWindow(); w = parent, parent = parent->parentWidget()) {
        // pos() is relative to the parent, so the area is now in the same coordinates as the
        // siblings' geometry().
        area.translate(w->pos());
        const QObjectList& children = parent->children();
        // Later children are stacked higher, so the search starts just after w: from 3 when w is
        // at 2. An index of -1 starts at 0 and ends the loop at once.
        for (qsizetype i = children.indexOf(const_cast<QWidget*>(w)) + 1; i > 0 && i < children.size(); ++i) {
            const auto* above = qobject_cast<const QWidget*>(children[i]);
            if (above && !above->isWindow() && above->isVisible() && above->geometry().intersects(area))
                return true;
        }
    }
    return false;
}

QRegion ShownGlyphs::ToPaint(const QWidget& label, QPainter& painter, const PlacedGlyphs& now, const QRawFont& font,
                             const QBrush& foreground, const QBrush& background, const QRegion& asked) const
{
    QSize store;
    if (!shown_ || asked != QRegion(now.contents) || !ToKeptStore(label, painter, store))
        return asked;
    const Shown& s = *shown_;
    const PlacedGlyphs& was = s.placed;
    // A difference in any of these can alter pixels outside the changed glyphs' ink. Overlapped
    // comes last because it walks the widget tree.
    if (s.store != store || s.inWindow != label.mapTo(label.window(), QPoint(0, 0)) || s.size != label.size()
        || s.font != font || s.foreground != foreground || s.background != background || was.origin != now.origin
        || was.contents != now.contents || was.rect != now.rect || was.clip != now.clip || Overlapped(label))
        return asked;
    QRegion changed;
    const qsizetype common = std::min(was.glyphs.size(), now.glyphs.size());
    // Glyphs are compared by index: from "12.5" to "12.7" only index 3 differs, if the positions
    // stay. The longer list sets the end, so dropped glyphs are covered too.
    for (qsizetype i = 0; i < std::max(was.glyphs.size(), now.glyphs.size()); ++i) {
        if (i < common && was.glyphs[i] == now.glyphs[i] && was.positions[i] == now.positions[i])
            continue;
        // The old ink is included so that the background can erase it.
        if (i < was.glyphs.size())
            changed += InkOf(font, was.glyphs[i], now.origin + was.positions[i]);
        if (i < now.glyphs.size())
            changed += InkOf(font, now.glyphs[i], now.origin + now.positions[i]);
    }
    return changed & asked;
}

void ShownGlyphs::Painted(const QWidget& label, QPainter& painter, const PlacedGlyphs& now, const QRawFont& font,
                          const QBrush& foreground, const QBrush& background, const QRegion& asked)
{
    QSize store;
    // Unless the region covers the whole contents, the record is dropped, and the next ToPaint
    // returns all it is asked for.
    if (!(QRegion(now.contents) - asked).isEmpty() || !ToKeptStore(label, painter, store)) {
        shown_.reset();
        return;
    }
    shown_ = Shown{now, font, foreground, background, store, label.mapTo(label.window(), QPoint(0, 0)), label.size()};
}

}  // namespace rm9::app
