#pragma once

#include <QLabel>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>

namespace rm9::app {

// A label for texts that change with every measurement (readouts, status
// panels, channel names). It paints exactly what QLabel paints, but without
// laying the text out again each time: the glyph and advance of every
// character are looked up once, from the text engine itself, and a text is
// drawn as one glyph run. A pair of neighbours that the text engine does not
// set side by side unchanged (kerning, a ligature) is found once and then
// always painted by QLabel, as is every text or setting this class does not
// reproduce exactly: rich text, word wrap, a character of another font,
// right-to-left or joined scripts, control characters, a disabled label, a
// style sheet, a scaled painter.
// The text format is plain: a text is always shown as the characters it holds.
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

private:
    struct Placed {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QPointF origin;
        QRectF rect;
        bool clip = false;
    };
    class FontGlyphs;

    bool Place(Placed& out);

    std::shared_ptr<FontGlyphs> glyphs_;  // of the label's font at `dpi_`
    int dpi_ = 0;
};

}  // namespace rm9::app
