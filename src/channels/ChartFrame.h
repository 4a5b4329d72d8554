#pragma once

// The chart's display-paced frame: what one frame shows (ChartFrame), what it
// is made of (FrameInputs), the ticks kept for it (AxisTicks), and the pieces
// of a frame that redraws only the part of the lines that changed. ChartFrame.cpp holds them and ChartView's
// frame (DrawFrame and what it calls).
//
// The exactness rule, which every frame keeps: after a frame the screen is,
// pixel for pixel, what a full redraw of the chart as it is now draws. So a
// frame may
// - draw nothing when its inputs are those of the frame on the screen, or
//   when the frame it would draw equals that frame (equal ChartFrames are
//   equal on every pixel);
// - draw only the box where the lines changed (ChangedLineBox), when all but
//   the lines is the same (SameBackground), the picture under the lines was
//   kept at the last full frame of a run, nothing is drawn over the lines
//   (the note, a zoom's rectangle), the box stays clear of the axes' lines
//   and ticks, and every line goes into the pixels as the full redraw puts
//   it there (ChannelLine::DrawPixels);
// - and else is drawn whole. Changes other than new points are always drawn
//   whole, and a redraw the frames did not make (a zoom, a resize, a
//   picture) leaves the screen unknown, so the next frame is whole.
// ChartViewTest checks the screen against a full redraw after such frames.

#include "channels/ChannelPanel.h"

#include <qcustomplot.h>

#include <array>
#include <optional>
#include <vector>

namespace rm9::channels {

// What one frame shows: equal frames are equal on every pixel. Lines are kept
// as the whole pixels they are drawn on; ticks, grid lines and tick labels as
// the half pixel their position falls in (lines are drawn at the nearest
// whole pixel, labels half their width or height off it, so the half pixel
// decides where each lands).
struct ChartFrame {
    QSize size;
    QRect axisRect;
    QCPRange yRange;
    std::vector<qint64> ticks;
    std::vector<qint64> tickValues;  // the bits of each labelled tick: a label is its value's text
    bool note = false;
    QString noteText;
    std::array<std::vector<QPolygon>, kChannelCount> lines;
    bool operator==(const ChartFrame&) const = default;
    // All but the lines: what lies under and over them.
    bool SameBackground(const ChartFrame& o) const
    {
        return size == o.size && axisRect == o.axisRect && yRange == o.yRange && ticks == o.ticks
            && tickValues == o.tickValues && note == o.note && noteText == o.noteText;
    }
};

// What a frame is made of: while it stays the same, so does the frame,
// which is then not made again (a frame for new texts alone).
struct FrameInputs {
    QSize size;
    QRect axisRect;
    QCPRange x;
    QCPRange y;
    bool note = false;
    QString noteText;
    std::array<quint64, kChannelCount> revisions{};
    std::array<qsizetype, kChannelCount> counts{};
    std::array<bool, kChannelCount> visible{};
    bool operator==(const FrameInputs&) const = default;
};

// Appends the half pixels of the axis's ticks and sub-ticks to `out` and the
// bits of its labelled ticks to `values`, each list ended by a mark.
void AddTicks(std::vector<qint64>& out, std::vector<qint64>& values, QCPAxis& axis, const QLocale& locale);

// The ticks of one axis as AddTicks appends them, made again only when what
// they are made of changes: the range, the axis rectangle, the scale, the
// ticker and its settings (those of QCPAxisTicker: a ticker's own are taken
// to stay), the number format and the locale. A frame for new points alone
// then makes no ticks.
class AxisTicks {
public:
    void AddTo(std::vector<qint64>& out, std::vector<qint64>& values, QCPAxis& axis, const QLocale& locale);

private:
    struct Key {
        QCPRange range;
        QRect rect;
        int scale = 0;
        bool reversed = false;
        const QCPAxisTicker* ticker = nullptr;
        int tickCount = 0;
        double tickOrigin = 0;
        int strategy = 0;
        QString format;
        int precision = 0;
        bool subTicks = false;
        bool labels = false;
        QLocale locale;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    std::vector<qint64> ticks_;
    std::vector<qint64> values_;
};

// The box of the pixels where two pictures of a line differ: from the point
// before the first that differs to the ends of both (points appended change
// the end of a line only). Empty when they are the same.
QRect ChangedLineBox(const std::vector<QPolygon>& before, const std::vector<QPolygon>& after);

// Copies the pixels of `rect` in `from` to `to` at `at`, both images of 32
// bits a pixel. Reads with constScanLine: `from` may be a painter's device.
void CopyPixels(const QImage& from, const QRect& rect, QImage& to, QPoint at);

}  // namespace rm9::channels
