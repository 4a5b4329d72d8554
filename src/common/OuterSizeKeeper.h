#pragma once

#include <QObject>
#include <QSize>

#include <functional>

class QWidget;

namespace rm9 {

// Gives a top-level window its outer size, frame included, when it is shown.
// A window manager makes the frame known only some time after the window is
// first mapped: until then the size goes to the client area, and it is given
// again, less the frame, as soon as the frame is known (at the window's next
// move or resize, or a moment after it was shown). Once the frame is known the
// window is left alone, so a size the user drags stays.
class OuterSizeKeeper final : public QObject {
public:
    enum class When { FirstShow, EveryShow };

    // Sets the client area to `outer` at once and keeps `window` company.
    OuterSizeKeeper(QWidget& window, QSize outer, When when);

    // Where the frame's extra width and height come from: by default the
    // window's frame geometry less its geometry. Tests put a frame in.
    void SetFrameQuery(std::function<QSize()> query) { frameQuery_ = std::move(query); }

    // The client size that makes the outer size `outer` with a frame adding
    // `frame` (never below 1 x 1).
    static QSize ClientSize(QSize outer, QSize frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    void ApplyOnceTheFrameIsKnown();

    QWidget& window_;
    QSize outer_;
    When when_;
    bool shownBefore_ = false;
    bool waitingForFrame_ = false;
    std::function<QSize()> frameQuery_;
};

}  // namespace rm9
