#pragma once

// OpaquePaintBuffer: the chart's one paint buffer, an opaque image that the
// lines are drawn into pixel by pixel and the frames copy parts of.

#include <qcustomplot.h>

namespace rm9::channels {

// Filled with the chart's background instead of being made transparent
// before each redraw: the widget then copies it to the screen as an opaque
// picture, without blending every pixel. An image, so that the lines can be
// drawn into its pixels (see DrawPixelPolyline).
class OpaquePaintBuffer final : public QCPAbstractPaintBuffer {
public:
    OpaquePaintBuffer(const QSize& size, double devicePixelRatio, const QColor& background)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), background_(background)
    {
        OpaquePaintBuffer::reallocateBuffer();
    }
    QCPPainter* startPainting() override { return new QCPPainter(&image_); }
    void draw(QCPPainter* painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(0, 0, image_);
    }
    void clear(const QColor&) override { image_.fill(background_); }
    QImage& Image() { return image_; }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        image_ = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
        image_.setDevicePixelRatio(mDevicePixelRatio);
    }

private:
    QColor background_;
    QImage image_;
};

}  // namespace rm9::channels
