// SteadyLabel: the placing of a text's glyphs as QLabel places them, and
// their painting (see SteadyLabel.h; a font's glyphs and pairs are learnt in
// SteadyLabelFontGlyphs.h).

#include "app/SteadyLabel.h"

#include "app/SteadyLabelBackground.h"
#include "app/SteadyLabelFontGlyphs.h"
#include "app/SteadyLabelRepaint.h"

#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QVarLengthArray>

#include <cmath>
#include <limits>
#include <vector>

namespace rm9::app {

namespace {

// The text engine places a line at whole 1/64 pixels, cut toward zero.
qreal EngineUnits(qreal v)
{
    return std::trunc(v * 64) / 64;
}

}  // namespace

SteadyLabel::SteadyLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

SteadyLabel::SteadyLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

bool SteadyLabel::PaintsDirectly()
{
    Placed placed;
    return Place(placed);
}

void SteadyLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const std::optional<QBrush> background = Background();
    Placed placed;
    if (!Place(placed) || painter.deviceTransform().type() > QTransform::TxTranslate) {
        shown_.Forget();
        if (background)
            Fill(painter, event->region(), *background);
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    const QBrush foreground = palette().brush(foregroundRole());
    const QRawFont& font = glyphs_->RawFont();
    // Opaque, a new text repaints only the glyphs it changes.
    const QRegion region = background
        ? shown_.ToPaint(*this, painter, placed, font, foreground, *background, event->region())
        : event->region();
    if (background)
        Fill(painter, region, *background);
    // A new text repaints the contents alone: the frame is there already.
    if (!placed.contents.contains(event->rect()))
        drawFrame(&painter);
    if (region != event->region())
        painter.setClipRegion(region, Qt::IntersectClip);
    if (!placed.glyphs.isEmpty() && !region.isEmpty()) {
        if (placed.clip)
            painter.setClipRect(placed.rect, Qt::IntersectClip);
        painter.setPen(QPen(foreground, painter.pen().widthF()));
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(placed.glyphs);
        run.setPositions(placed.positions);
        painter.drawGlyphRun(placed.origin, run);
    }
    shown_.Painted(*this, painter, placed, font, foreground, background.value_or(QBrush()), event->region());
}

std::optional<QBrush> SteadyLabel::Background()
{
    // Opaque, the label is painted alone at a new text, without the window
    // and the widgets between painted under it first; it then paints what
    // they would have. Whether it can is known at each paint: a label that
    // was opaque and no longer can is painted over its background again
    // from the next paint on.
    const std::optional<QBrush> background = OpaqueBackground(*this);
    const bool wasOpaque = testAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_OpaquePaintEvent, background.has_value());
    if (!wasOpaque)
        return std::nullopt;  // painted over its background this time
    if (!background)
        update();
    return background;
}

void SteadyLabel::Fill(QPainter& painter, const QRegion& region, const QBrush& brush)
{
    for (const QRect& rect : region)
        painter.fillRect(rect, brush);
}

bool SteadyLabel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
    case QEvent::StyleChange:
        shown_.Forget();  // the window's pixels where it is are not known to be its own
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

void SteadyLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        glyphs_.reset();
    QLabel::changeEvent(event);
}

// Where QLabel would put the glyphs of the current text (through its style's
// item text and the painter's text layout), or false when it cannot be
// reproduced here.
bool SteadyLabel::Place(Placed& out)
{
    if (!PlainSettings())
        return false;
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    if (align & Qt::AlignJustify)
        return false;
    FontGlyphs* glyphs = CurrentGlyphs();
    if (!glyphs)
        return false;
    qreal advance = 0;
    qreal overhang = 0;
    if (!SetGlyphs(*glyphs, text(), out, advance, overhang))
        return false;
    out.contents = contentsRect();
    PlaceLine(TextRect(out.contents, align, glyphs->HalfX()), align, *glyphs, advance, overhang, out);
    return true;
}

// Whether the label's text and settings are ones painted here.
bool SteadyLabel::PlainSettings() const
{
    // A label that holds a text holds no picture, pixmap or movie; an empty
    // one is left to QLabel, which then paints whichever it holds.
    if (text().isEmpty() || textFormat() != Qt::PlainText || wordWrap() || buddy() || !isEnabled()
        || testAttribute(Qt::WA_StyleSheet) || devicePixelRatio() != 1)
        return false;
    // Selectable text is drawn by a text control.
    if (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        return false;
    const QFont& f = font();
    return !(f.underline() || f.overline() || f.strikeOut() || f.letterSpacing() != 0 || f.wordSpacing() != 0
             || f.capitalization() != QFont::MixedCase);
}

// The glyphs of the font the painter will use: the label's, at this
// device's resolution; null when the font has none to give.
SteadyLabel::FontGlyphs* SteadyLabel::CurrentGlyphs()
{
    const int dpi = logicalDpiY();
    if (!glyphs_ || dpi != dpi_) {
        dpi_ = dpi;
        glyphs_ = FontGlyphs::Of(QFont(font(), this), dpi);
    }
    return glyphs_->Valid() ? glyphs_.get() : nullptr;
}

// The glyphs of `t` and their places on the line, from its start, into
// `out`; the line's advance and the ink beyond it. A text that brings pairs
// not met before has them learnt first. False when `t` is not set as its
// characters and pairs.
bool SteadyLabel::SetGlyphs(FontGlyphs& glyphs, const QString& t, Placed& out, qreal& advance, qreal& overhang)
{
    QVarLengthArray<FontGlyphs::CharGlyph, 64> chars(t.size());
    QVarLengthArray<FontGlyphs::Pair, 64> pairs(t.size());
    bool unknownPairs = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        chars[i] = glyphs.Glyph(t[i]);
        if (!chars[i].direct)
            return false;
        pairs[i] = i > 0 ? glyphs.PairOf(t[i - 1], chars[i - 1], t[i], chars[i]) : FontGlyphs::Pair(0);
        if (pairs[i] == FontGlyphs::kShaped)
            return false;
        unknownPairs = unknownPairs || pairs[i] == FontGlyphs::kUnknown;
    }
    if (unknownPairs) {
        if (!glyphs.LearnPairs(t))
            return false;
        for (qsizetype i = 1; i < t.size(); ++i) {
            pairs[i] = glyphs.PairOf(t[i - 1], chars[i - 1], t[i], chars[i]);
            if (pairs[i] == FontGlyphs::kUnknown || pairs[i] == FontGlyphs::kShaped)
                return false;
        }
    }
    advance = 0;
    out.glyphs.reserve(t.size());
    out.positions.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        advance += pairs[i] / 64.0;
        if (!chars[i].blank) {
            out.glyphs.append(chars[i].glyph);
            out.positions.append(QPointF(advance, 0));
        }
        advance += chars[i].advance;
    }
    overhang = chars[t.size() - 1].overhang;
    return true;
}

// The label's text rectangle: `contents` less margin and indent.
QRect SteadyLabel::TextRect(const QRect& contents, Qt::Alignment align, int halfX) const
{
    QRect cr = contents.adjusted(margin(), margin(), -margin(), -margin());
    int indentBy = indent();
    if (indentBy < 0 && frameWidth())
        indentBy = halfX - margin();
    if (indentBy > 0) {
        if (align & Qt::AlignLeft)
            cr.setLeft(cr.left() + indentBy);
        if (align & Qt::AlignRight)
            cr.setRight(cr.right() - indentBy);
        if (align & Qt::AlignTop)
            cr.setTop(cr.top() + indentBy);
        if (align & Qt::AlignBottom)
            cr.setBottom(cr.bottom() - indentBy);
    }
    return cr;
}

// The painter's one-line layout in the text rectangle `cr`; clipped to it
// when the line's box does not fit.
void SteadyLabel::PlaceLine(const QRect& cr, Qt::Alignment align, const FontGlyphs& glyphs, qreal advance,
                            qreal overhang, Placed& out)
{
    const QRectF r(cr);
    const qreal height = glyphs.Ascent() + glyphs.Descent();
    const qreal width = advance + overhang;
    qreal yoff = 0;
    if (align & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (align & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    qreal boxX = 0;
    qreal lineX = 0;
    if (align & Qt::AlignRight) {
        boxX = r.width() - width;
        lineX = r.width() - advance;
    } else if (align & Qt::AlignHCenter) {
        boxX = (r.width() - width) / 2;
        lineX = (r.width() - advance) / 2;
    }
    out.rect = r;
    out.clip = !r.contains(QRectF(r.x() + boxX, r.y() + yoff, width, height));
    out.origin = QPointF(EngineUnits(r.x() + lineX), EngineUnits(r.y() + yoff) + glyphs.Ascent());
}

}  // namespace rm9::app
