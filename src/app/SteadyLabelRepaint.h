#pragma once

// What an opaque SteadyLabel last put into its window's backing store, so that
// a new text repaints only the glyphs it changes (ShownGlyphs), and where the
// glyphs of a text go (PlacedGlyphs).

#include <QBrush>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QRegion>

#include <optional>

class QPainter;
class QWidget;

namespace rm9::app {

// The glyphs of a label's text where the label paints them.
struct PlacedGlyphs {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QPointF origin;
    QRect contents;
    QRectF rect;
    bool clip = false;
};

// The pixels of an opaque label's contents in its window's backing store are
// those it painted last, as long as nothing else paints there: only the label
// itself does (it is opaque, and no widget above overlaps it), while it stays
// where it is, shown, in a backing store of the same size that keeps its
// pixels (no alpha channel, which a store clears before each paint). Then a
// new text need repaint only the ink of the glyphs that differ (another
// glyph or another place, in the old text or the new one): every other pixel
// already is what a whole repaint paints, the same background and the same
// glyphs at the same places, in the same colours.
class ShownGlyphs {
public:
    // The part of `asked` to paint for `now` in the label's colours (all of
    // `asked` when what the store holds is not known).
    QRegion ToPaint(const QWidget& label, QPainter& painter, const PlacedGlyphs& now, const QRawFont& font,
                    const QBrush& foreground, const QBrush& background, const QRegion& asked) const;
    // The label painted `now` in `painted` (ToPaint's answer): the store
    // holds it when the paint went to the store and covered the contents.
    void Painted(const QWidget& label, QPainter& painter, const PlacedGlyphs& now, const QRawFont& font,
                 const QBrush& foreground, const QBrush& background, const QRegion& asked);
    // Not known any more (moved, hidden, painted by another way).
    void Forget() { shown_.reset(); }

private:
    struct Shown {
        PlacedGlyphs placed;
        QRawFont font;
        QBrush foreground;
        QBrush background;
        QSize store;
        QPoint inWindow;
        QSize size;
    };
    // Where this paint goes, when it is the window's backing store that keeps its pixels.
    static bool ToKeptStore(const QWidget& label, QPainter& painter, QSize& store);
    static bool Overlapped(const QWidget& label);

    std::optional<Shown> shown_;
};

}  // namespace rm9::app
