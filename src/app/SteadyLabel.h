#pragma once

#include "app/SteadyLabelRepaint.h"

#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include <memory>
#include <optional>

namespace rm9::app {

// A label for texts that change with every measurement (readouts, status
// panels, channel names). It paints exactly what QLabel paints, but without
// laying the text out again each time: the glyph and advance of every
// character are asked of the text engine once per font (for all labels of
// that font), and a text is drawn as one glyph run. How the text engine sets
// neighbours is asked once too, a whole new text at a time: side by side,
// or kerned (moved as the engine moves them). A pair it shapes otherwise (a
// ligature) is from then on painted by QLabel, as is every text or setting
// this class does not reproduce exactly: rich text, word wrap, a character
// of another font, right-to-left or joined scripts, control characters, a
// disabled label, a style sheet, a scaled painter, an empty label (which may
// hold a picture).
// The text format is plain: a text is always shown as the characters it holds.
// Where it can paint what lies under it (OpaqueBackground), it is an opaque
// widget: a new text then repaints the label alone, and only the glyphs the
// text changes (ShownGlyphs).
class SteadyLabel : public QLabel {
public:
    explicit SteadyLabel(QWidget* parent = nullptr);
    explicit SteadyLabel(const QString& text, QWidget* parent = nullptr);

    // Whether the current text and settings are painted as one glyph run
    // (false: QLabel paints them).
    bool PaintsDirectly();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    using Placed = PlacedGlyphs;
    class FontGlyphs;

    bool Place(Placed& out);
    // The steps of Place.
    bool PlainSettings() const;
    FontGlyphs* CurrentGlyphs();
    static bool SetGlyphs(FontGlyphs& glyphs, const QString& t, Placed& out, qreal& advance, qreal& overhang);
    QRect TextRect(const QRect& contents, Qt::Alignment align, int halfX) const;
    static void PlaceLine(const QRect& cr, Qt::Alignment align, const FontGlyphs& glyphs, qreal advance,
                          qreal overhang, Placed& out);
    // The brush that fills what lies under the label at this paint, when it
    // paints opaque (else it is painted over what lies under it).
    std::optional<QBrush> Background();
    static void Fill(QPainter& painter, const QRegion& region, const QBrush& brush);

    ShownGlyphs shown_;
    std::shared_ptr<FontGlyphs> glyphs_;  // of the label's font at `dpi_`
    int dpi_ = 0;
};

}  // namespace rm9::app
