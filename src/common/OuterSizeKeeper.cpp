#include "common/OuterSizeKeeper.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace rm9 {

OuterSizeKeeper::OuterSizeKeeper(QWidget& window, QSize outer, When when)
    : QObject(&window), window_(window), outer_(outer), when_(when)
{
    frameQuery_ = [this] { return window_.frameGeometry().size() - window_.geometry().size(); };
    window_.resize(outer_);
    window_.installEventFilter(this);
}

QSize OuterSizeKeeper::ClientSize(QSize outer, QSize frame)
{
    return (outer - frame).expandedTo(QSize(1, 1));
}

void OuterSizeKeeper::Apply()
{
    const QSize frame = frameQuery_();
    // No frame yet: either there is none (no window manager) or it is not
    // known yet; keep watching until the window is hidden.
    waitingForFrame_ = frame.isNull();
    const QSize client = ClientSize(outer_, frame);
    if (window_.size() != client)
        window_.resize(client);
}

void OuterSizeKeeper::ApplyOnceTheFrameIsKnown()
{
    if (waitingForFrame_ && !frameQuery_().isNull())
        Apply();
}

bool OuterSizeKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &window_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (event->spontaneous() || (shownBefore_ && when_ == When::FirstShow))
            break;
        shownBefore_ = true;
        Apply();
        if (waitingForFrame_) {
            // Not every platform moves the window when its frame arrives.
            for (const int ms : {100, 500})
                QTimer::singleShot(ms, this, [this] { ApplyOnceTheFrameIsKnown(); });
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        ApplyOnceTheFrameIsKnown();
        break;
    case QEvent::Hide:
        if (!event->spontaneous())
            waitingForFrame_ = false;
        break;
    default:
        break;
    }
    return false;
}

}  // namespace rm9
