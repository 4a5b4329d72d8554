#pragma once

// AxisMap: a plot axis's coordinate-to-pixel mapping, for the line tracer
// and the frame's ticks (the plot library's part of the tracer's geometry).

#include "channels/LineTracer.h"

#include <qcustomplot.h>

namespace rm9::channels {

// An axis's coordinate-to-pixel mapping, as QCPAxis::coordToPixel computes it
// (same expression, same result to the bit), without its call and its checks
// for every point: the chart's axes are linear and not reversed.
class AxisMap {
public:
    explicit AxisMap(const QCPAxis& axis)
        : axis_(axis),
          plain_(axis.scaleType() == QCPAxis::stLinear && !axis.rangeReversed() && axis.axisRect() != nullptr),
          horizontal_(axis.orientation() == Qt::Horizontal)
    {
        if (plain_) {
            const QCPAxisRect& rect = *axis.axisRect();
            linear_ = {axis.range().lower, axis.range().size(),
                       static_cast<double>(horizontal_ ? rect.width() : rect.height()),
                       static_cast<double>(horizontal_ ? rect.left() : rect.bottom()), horizontal_ ? 1.0 : -1.0};
        }
    }
    double operator()(double value) const { return plain_ ? linear_(value) : axis_.coordToPixel(value); }
    // Linear and not reversed: operator() is LinearMap() for every value.
    bool Plain() const { return plain_; }
    const LinearMap& Linear() const { return linear_; }
    // The coordinate at a pixel, as QCPAxis::pixelToCoord computes it.
    double Inverse(double pixel) const
    {
        if (!plain_ || !horizontal_)
            return axis_.pixelToCoord(pixel);
        return (pixel - linear_.origin) / linear_.extent * linear_.size + linear_.lower;
    }

private:
    const QCPAxis& axis_;
    bool plain_;
    bool horizontal_;
    LinearMap linear_;
};

}  // namespace rm9::channels
