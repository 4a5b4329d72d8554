// SteadyLabel::FontGlyphs: what the text engine does with the characters of
// one font, learnt once for all labels of that font (see SteadyLabel.h).
// Private to SteadyLabel: only SteadyLabel.cpp includes it.

#pragma once

#include "app/SteadyLabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace rm9::app {

// What the text engine does with the characters of one font, learnt once
// for all labels of that font: each character's glyph and advance, and
// whether neighbours are set as each alone.
class SteadyLabel::FontGlyphs {
public:
    struct CharGlyph {
        quint32 glyph = 0;
        qreal advance = 0;
        qreal overhang = 0;  // ink right of the advance, when it ends a line
        int slot = -1;       // row and column in the table of pairs
        bool known = false;
        bool direct = false;
        bool blank = false;  // no ink: nothing to draw
    };
    // How the text engine sets a pair of neighbours: moved closer or apart
    // by a whole number of 1/64 pixels (kerning; 0: side by side), shaped
    // otherwise (a ligature: never set here), or not known yet.
    using Pair = qint16;
    static constexpr Pair kUnknown = std::numeric_limits<Pair>::min();
    static constexpr Pair kShaped = kUnknown + 1;

    // The glyphs of `font`, resolved for a device of `dpi`; shared while
    // labels use them.
    static std::shared_ptr<FontGlyphs> Of(const QFont& font, int dpi)
    {
        static QHash<QString, std::weak_ptr<FontGlyphs>> known;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                .arg(font.toString(), font.families().join(QLatin1Char(',')))
                                .arg(int(font.hintingPreference()))
                                .arg(int(font.kerning()))
                                .arg(dpi);
        std::shared_ptr<FontGlyphs> glyphs = known.value(key).lock();
        if (!glyphs) {
            glyphs = std::make_shared<FontGlyphs>(font);
            known.insert(key, glyphs);
        }
        return glyphs;
    }

    explicit FontGlyphs(const QFont& font)
        : font_(font), rawFont_(QRawFont::fromFont(font)), ascent_(rawFont_.ascent()), descent_(rawFont_.descent()),
          halfX_(QFontMetrics(font).horizontalAdvance(QLatin1Char('x')) / 2), tableChars_(kTableChars),
          pairs_(kPairSlots * kPairSlots, kUnknown)
    {
    }

    bool Valid() const { return rawFont_.isValid(); }
    const QRawFont& RawFont() const { return rawFont_; }
    qreal Ascent() const { return ascent_; }
    qreal Descent() const { return descent_; }
    int HalfX() const { return halfX_; }

    CharGlyph Glyph(QChar c)
    {
        const char16_t u = c.unicode();
        if (u < kTableChars) {
            CharGlyph& g = tableChars_[u];
            if (!g.known)
                g = Learn(c);
            return g;
        }
        const auto found = otherChars_.constFind(u);
        if (found != otherChars_.cend())
            return *found;
        const CharGlyph g = Learn(c);
        otherChars_.insert(u, g);
        return g;
    }

    Pair PairOf(QChar left, const CharGlyph& l, QChar right, const CharGlyph& r) const
    {
        if (l.slot >= 0 && r.slot >= 0)
            return pairs_[static_cast<size_t>(l.slot * kPairSlots + r.slot)];
        return otherPairs_.value(PairKey(left, right), kUnknown);
    }

    // Learns the unknown pairs of `text`, whose characters are direct each:
    // true when the text engine sets the text as its characters and pairs.
    bool LearnPairs(const QString& text)
    {
        // Most new texts are set as their characters alone, without kerning:
        // then one layout of the whole text answers for all its new pairs.
        Shaped whole;
        const bool shaped = ShapeAlone(text, whole);
        const bool unkerned = shaped && SetAsPairs(text, whole, 0);
        bool pairsSet = true;
        for (qsizetype i = 1; i < text.size(); ++i) {
            const CharGlyph l = Glyph(text[i - 1]);
            const CharGlyph r = Glyph(text[i]);
            Pair pair = PairOf(text[i - 1], l, text[i], r);
            if (pair == kUnknown) {
                pair = unkerned ? 0 : LearnPair(text.mid(i - 1, 2), l, r);
                SetPair(text[i - 1], l, text[i], r, pair);
            }
            pairsSet = pairsSet && pair != kShaped;
        }
        return pairsSet && (unkerned || (shaped && SetAsPairs(text, whole, kShaped)));
    }

private:
    // Characters below this have a place in a table, the others in a hash.
    static constexpr char16_t kTableChars = 0x0500;  // Latin, Greek, Cyrillic
    // Pairs of the first characters met have a place in a table of pairs.
    static constexpr int kPairSlots = 256;
    // Pairs of the others: a font that meets more starts again rather than
    // growing without end.
    static constexpr qsizetype kMaxOtherPairs = 4096;

    // Characters that the text engine sets one after another, each as its own
    // glyph: printable, left to right, of scripts without joining or marks.
    static bool PlainChar(QChar c)
    {
        if (c.isSurrogate() || !c.isPrint() || c.isMark())
            return false;
        if (c.isSpace())
            return c == QLatin1Char(' ');
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirON:
            break;
        default:
            return false;
        }
        switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Cyrillic:
        case QChar::Script_Greek:
            return true;
        default:
            return false;
        }
    }


    // One text as the text engine lays it out alone on a line.
    struct Shaped {
        QList<quint32> glyphs;
        QList<QPointF> positions;
        qreal advance = 0;
        qreal natural = 0;
    };

    static quint32 PairKey(QChar left, QChar right) { return (quint32(left.unicode()) << 16) | right.unicode(); }

    CharGlyph Learn(QChar c)
    {
        CharGlyph g;
        g.known = true;
        Shaped alone;
        if (!PlainChar(c) || !ShapeAlone(QString(c), alone) || alone.glyphs.size() != 1 || alone.glyphs[0] == 0)
            return g;
        const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(alone.glyphs);
        if (advances.size() != 1 || advances[0].x() != alone.advance)
            return g;
        g.glyph = alone.glyphs[0];
        g.advance = alone.advance;
        g.overhang = alone.natural - alone.advance;
        g.blank = rawFont_.boundingRect(g.glyph).isEmpty() && rawFont_.pathForGlyph(g.glyph).isEmpty();
        g.direct = true;
        if (nextSlot_ < kPairSlots)
            g.slot = nextSlot_++;
        return g;
    }

    void SetPair(QChar left, const CharGlyph& l, QChar right, const CharGlyph& r, Pair pair)
    {
        if (l.slot >= 0 && r.slot >= 0) {
            pairs_[static_cast<size_t>(l.slot * kPairSlots + r.slot)] = pair;
            return;
        }
        if (otherPairs_.size() >= kMaxOtherPairs)
            otherPairs_.clear();
        otherPairs_.insert(PairKey(left, right), pair);
    }

    // Whether `shaped` is `text` set as its characters one after another,
    // each pair as the text engine sets it alone (pairs not known yet as
    // `unknown`): the same glyphs, positions, advance and ink beyond the last.
    bool SetAsPairs(const QString& text, const Shaped& shaped, Pair unknown)
    {
        if (shaped.glyphs.size() != text.size())
            return false;
        qreal x = 0;
        CharGlyph g;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const CharGlyph before = g;
            g = Glyph(text[i]);
            if (!g.direct)
                return false;
            if (i > 0) {
                Pair pair = PairOf(text[i - 1], before, text[i], g);
                if (pair == kUnknown)
                    pair = unknown;
                if (pair == kShaped)
                    return false;
                x += pair / 64.0;
            }
            if (shaped.glyphs[i] != g.glyph || shaped.positions[i].x() != x)
                return false;
            x += g.advance;
        }
        return shaped.advance == x && shaped.natural - shaped.advance == g.overhang;
    }

    // How the text engine sets `two` (characters `l` and `r`) alone: kerned
    // when the second glyph and the line's end move alike, else shaped.
    Pair LearnPair(const QString& two, const CharGlyph& l, const CharGlyph& r)
    {
        Shaped pair;
        if (!ShapeAlone(two, pair) || pair.glyphs.size() != 2 || pair.glyphs[0] != l.glyph || pair.glyphs[1] != r.glyph
            || pair.positions[0].x() != 0 || pair.natural - pair.advance != r.overhang)
            return kShaped;
        const qreal kerning = pair.positions[1].x() - l.advance;
        const qreal units = kerning * 64;
        if (pair.advance != l.advance + r.advance + kerning || units != std::trunc(units) || units <= kShaped
            || units > std::numeric_limits<Pair>::max())
            return kShaped;
        return static_cast<Pair>(units);
    }

    // `text` laid out as the painter lays out a label's line, all in the
    // font itself (a run for each script) on the font's baseline, or false.
    bool ShapeAlone(const QString& text, Shaped& out) const
    {
        QTextLayout layout(text, font_);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(0x01000000);
        layout.endLayout();
        if (layout.lineCount() != 1 || line.ascent() != ascent_ || line.descent() != descent_)
            return false;
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.isEmpty())
            return false;
        for (const QGlyphRun& run : runs) {
            if (run.rawFont() != rawFont_ || run.positions().size() != run.glyphIndexes().size())
                return false;
            out.glyphs += run.glyphIndexes();
            out.positions += run.positions();
        }
        for (const QPointF& p : out.positions) {
            if (p.y() != ascent_)
                return false;
        }
        out.advance = line.horizontalAdvance();
        out.natural = line.naturalTextWidth();
        return true;
    }

    const QFont font_;
    const QRawFont rawFont_;
    const qreal ascent_;
    const qreal descent_;
    const int halfX_;
    std::vector<CharGlyph> tableChars_;
    QHash<char16_t, CharGlyph> otherChars_;
    int nextSlot_ = 0;
    std::vector<Pair> pairs_;
    QHash<quint32, Pair> otherPairs_;
};

}  // namespace rm9::app
