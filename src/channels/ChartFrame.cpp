// The chart's display-paced frame: skipped when it would show what the
// screen shows, the changed part of the lines alone when only they changed,
// else whole (the exactness rule: ChartFrame.h).

#include "channels/ChartFrame.h"

#include "channels/AxisPixels.h"
#include "channels/ChartPaintBuffer.h"
#include "channels/ChartView.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace rm9::channels {

void AddTicks(std::vector<qint64>& out, std::vector<qint64>& values, QCPAxis& axis, const QLocale& locale)
{
    // Labels are not made: the same ticks make the same labels (each axis
    // formats its ticks always the same way), and making them costs more
    // than the ticks.
    QVector<double> ticks;
    QVector<double> subTicks;
    const QString format = axis.numberFormat();
    axis.ticker()->generate(axis.range(), locale, format.isEmpty() ? QLatin1Char('g') : format.at(0),
                            axis.numberPrecision(), ticks, axis.subTicks() ? &subTicks : nullptr, nullptr);
    const AxisMap pixel(axis);
    for (const QVector<double>* list : {&ticks, &subTicks}) {
        for (double t : *list)
            out.push_back(static_cast<qint64>(std::floor(pixel(t) * 2.0)));
        out.push_back(std::numeric_limits<qint64>::min());  // ends the list
    }
    if (axis.tickLabels()) {
        for (double t : ticks)
            values.push_back(std::bit_cast<qint64>(t));
    }
    values.push_back(std::numeric_limits<qint64>::max());  // ends the axis (a NaN: no tick's bits)
}

void AxisTicks::AddTo(std::vector<qint64>& out, std::vector<qint64>& values, QCPAxis& axis, const QLocale& locale)
{
    const QCPAxisTicker* ticker = axis.ticker().data();
    Key key{axis.range(),
            axis.axisRect() ? axis.axisRect()->rect() : QRect(),
            int(axis.scaleType()),
            axis.rangeReversed(),
            ticker,
            ticker ? ticker->tickCount() : 0,
            ticker ? ticker->tickOrigin() : 0,
            ticker ? int(ticker->tickStepStrategy()) : 0,
            axis.numberFormat(),
            axis.numberPrecision(),
            axis.subTicks(),
            axis.tickLabels(),
            locale};
    if (!ticker || key_ != key) {
        ticks_.clear();
        values_.clear();
        AddTicks(ticks_, values_, axis, locale);
        key_ = std::move(key);
    }
    out.insert(out.end(), ticks_.begin(), ticks_.end());
    values.insert(values.end(), values_.begin(), values_.end());
}

QRect ChangedLineBox(const std::vector<QPolygon>& before, const std::vector<QPolygon>& after)
{
    size_t same = 0;
    while (same < before.size() && same < after.size() && before[same] == after[same])
        ++same;
    qsizetype from = 0;
    if (same < before.size() && same < after.size()) {
        const QPolygon& a = before[same];
        const QPolygon& b = after[same];
        while (from < a.size() && from < b.size() && a[from] == b[from])
            ++from;
        from = std::max<qsizetype>(from - 1, 0);
    }
    int left = std::numeric_limits<int>::max();
    int top = left;
    int right = std::numeric_limits<int>::min();
    int bottom = right;
    for (const std::vector<QPolygon>* lines : {&before, &after}) {
        for (size_t i = same; i < lines->size(); ++i) {
            const QPolygon& line = (*lines)[i];
            for (qsizetype j = i == same ? from : 0; j < line.size(); ++j) {
                const QPoint p = line[j];
                left = std::min(left, p.x());
                right = std::max(right, p.x());
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
        }
    }
    return left <= right ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

void CopyPixels(const QImage& from, const QRect& rect, QImage& to, QPoint at)
{
    const size_t bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y)
        std::memcpy(to.scanLine(at.y() + y) + at.x() * 4, from.constScanLine(rect.top() + y) + rect.left() * 4, bytes);
}

// Drawn on the lines' layer just before them, with their clip: keeps the
// picture under the lines for frames that draw only what the lines changed.
class ChartView::UnderLines final : public QCPLayerable {
public:
    explicit UnderLines(ChartView& view) : QCPLayerable(&view), view_(view) {}

protected:
    QRect clipRect() const override { return view_.xAxis->axisRect()->rect(); }  // a line's clip
    void applyDefaultAntialiasingHint(QCPPainter*) const override {}
    void draw(QCPPainter* painter) override { view_.KeepUnderLines(*painter); }

private:
    ChartView& view_;
};

void ChartView::AddUnderLines()
{
    new UnderLines(*this);  // on the lines' layer, first: the chart owns it
}

std::unique_ptr<ChartFrame> ChartView::CurrentFrame()
{
    auto frame = std::make_unique<ChartFrame>();
    frame->size = size();
    frame->axisRect = xAxis->axisRect()->rect();  // the axis's own pointer: axisRect() lists the layout
    frame->yRange = yAxis->range();
    const QLocale shown = locale();
    xTicks_.AddTo(frame->ticks, frame->tickValues, *xAxis, shown);
    yTicks_.AddTo(frame->ticks, frame->tickValues, *yAxis, shown);
    frame->note = note_->visible();
    frame->noteText = note_->text();
    for (int k = 1; k <= kChannelCount; ++k) {
        ChannelLine& line = LineOf(k);
        if (line.visible())
            frame->lines[static_cast<size_t>(k - 1)] = line.ScreenPolygons();
    }
    return frame;
}

FrameInputs ChartView::CurrentInputs() const
{
    FrameInputs inputs;
    inputs.size = size();
    inputs.axisRect = xAxis->axisRect()->rect();
    inputs.x = xAxis->range();
    inputs.y = yAxis->range();
    inputs.note = note_->visible();
    inputs.noteText = note_->text();
    for (size_t i = 0; i < series_.size(); ++i) {
        const ChannelLine& line = series_[i]->Line();
        inputs.revisions[i] = line.Points().Revision();
        inputs.counts[i] = line.Points().Count();
        inputs.visible[i] = line.visible();
    }
    return inputs;
}

void ChartView::DrawFrame()
{
    BeforeReplot();
    FrameInputs inputs = CurrentInputs();
    if (!mustDraw_ && drawn_ && inputs == drawnInputs_) {
        ++framesSkipped_;
        return;
    }
    std::unique_ptr<ChartFrame> frame = CurrentFrame();
    if (!mustDraw_ && drawn_ && *frame == *drawn_) {
        ++framesSkipped_;
        drawnInputs_ = std::move(inputs);
        return;
    }
    if (!mustDraw_ && drawn_ && DrawChangedLines(*frame)) {
        ++framesDrawn_;
        ++framesOfLinesOnly_;
        drawn_ = std::move(frame);
        drawnInputs_ = std::move(inputs);
        return;
    }
    DrawWholeFrame(std::move(frame));
}

void ChartView::DrawWholeFrame(std::unique_ptr<ChartFrame> frame)
{
    mustDraw_ = false;
    for (int k = 1; k <= kChannelCount; ++k)
        LineOf(k).Prepare(frame->lines[static_cast<size_t>(k - 1)]);
    underRect_ = QRect();  // kept again while the lines' layer is drawn
    drawingFrame_ = true;
    replot(rpRefreshHint);
    drawingFrame_ = false;
    ++framesDrawn_;
    for (int k = 1; k <= kChannelCount; ++k)
        LineOf(k).ForgetPrepared();
    // The layout may have moved the axis rectangle (wider tick labels): the
    // lines were then computed anew while drawing, as they are now.
    drawn_ = xAxis->axisRect()->rect() == frame->axisRect ? std::move(frame) : CurrentFrame();
    drawnInputs_ = CurrentInputs();
}

QRect ChartView::ClearOfAxes(QRect clear) const
{
    // The axes draw their lines and ticks over the lines.
    const QRect rect = xAxis->axisRect()->rect();
    for (const QCPAxis* axis : xAxis->axisRect()->axes()) {
        if (!axis->visible())
            continue;
        const int depth = std::max({axis->tickLengthIn(), axis->subTickLengthIn(), 0}) + 2;
        switch (axis->axisType()) {
        case QCPAxis::atLeft: clear.setLeft(std::max(clear.left(), rect.left() + depth)); break;
        case QCPAxis::atRight: clear.setRight(std::min(clear.right(), rect.right() - depth)); break;
        case QCPAxis::atTop: clear.setTop(std::max(clear.top(), rect.top() + depth)); break;
        case QCPAxis::atBottom: clear.setBottom(std::min(clear.bottom(), rect.bottom() - depth)); break;
        }
    }
    return clear;
}

bool ChartView::DrawChangedLines(const ChartFrame& frame)
{
    // Only the lines changed, the picture under them is kept, and nothing
    // is drawn over them (the note, a zoom's rectangle).
    QImage* buffer = ScreenBuffer();
    if (!buffer || underRect_.isEmpty() || frame.note || !frame.SameBackground(*drawn_)
        || buffer->size() != mViewport.size() || buffer->devicePixelRatio() != 1.0 || selectionRect()->isActive())
        return false;
    QRect changed;
    for (size_t k = 0; k < frame.lines.size(); ++k)
        changed |= ChangedLineBox(drawn_->lines[k], frame.lines[k]);
    // A pixel around: a line a painter drew strays a pixel at most.
    changed = changed.adjusted(-1, -1, 1, 1) & underRect_;
    if (changed.isEmpty())
        return true;
    // A change that reaches the axes' lines and ticks is drawn whole.
    if (!ClearOfAxes(underRect_).contains(changed))
        return false;

    CopyPixels(under_, changed.translated(-underRect_.topLeft()), *buffer, changed.topLeft());
    for (int k = 1; k <= kChannelCount; ++k) {
        for (const QPolygon& line : frame.lines[static_cast<size_t>(k - 1)]) {
            // Not drawn in pixels: the whole frame is drawn after all.
            if (!LineOf(k).DrawPixels(*buffer, underRect_, line, changed))
                return false;
        }
    }
    repaint(changed);
    return true;
}

void ChartView::KeepUnderLines(QCPPainter& painter)
{
    underRect_ = QRect();
    // Kept while a run records, when points come at every frame; else the
    // copy (a few bytes a pixel) is given back.
    if (!recording_) {
        under_ = QImage();
        return;
    }
    QImage* buffer = ScreenBuffer();
    if (!drawingFrame_ || !buffer || painter.device() != buffer || buffer->devicePixelRatio() != 1.0
        || buffer->depth() != 32 || !painter.hasClipping())
        return;
    const QRect rect = painter.clipBoundingRect().toAlignedRect() & buffer->rect();
    if (rect.isEmpty())
        return;
    if (under_.size() != rect.size() || under_.format() != buffer->format())
        under_ = QImage(rect.size(), buffer->format());
    CopyPixels(*buffer, rect, under_, QPoint(0, 0));
    underRect_ = rect;
}

QImage* ChartView::ScreenBuffer() const
{
    if (mPaintBuffers.size() != 1)
        return nullptr;
    auto* buffer = dynamic_cast<OpaquePaintBuffer*>(mPaintBuffers.constFirst().data());
    return buffer ? &buffer->Image() : nullptr;
}

}  // namespace rm9::channels
