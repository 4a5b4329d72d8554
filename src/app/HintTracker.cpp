#include "app/HintTracker.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace rm9::app {

namespace {
const char* const kHintProperty = "hint";
}

void SetHint(QWidget* widget, const QString& longPart)
{
    widget->setProperty(kHintProperty, QLatin1Char('|') + longPart);
}

QString HintFor(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant hint = w->property(kHintProperty);
        if (hint.isValid()) {
            const QString text = hint.toString();
            const qsizetype bar = text.indexOf(QLatin1Char('|'));
            return bar < 0 ? text : text.mid(bar + 1);
        }
    }
    return QString();
}

HintTracker::HintTracker(std::function<void(const QString&)> showHint) : showHint_(std::move(showHint))
{
    qApp->installEventFilter(this);
}

HintTracker::~HintTracker()
{
    qApp->removeEventFilter(this);
}

void HintTracker::MouseOver(const QWidget* widget)
{
    const QString hint = HintFor(widget);
    if (hint == current_)
        return;
    current_ = hint;
    showHint_(current_);
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType() || (event->type() != QEvent::Enter && event->type() != QEvent::Leave))
        return false;
    // Entering a widget puts the mouse over it; leaving one puts it back over
    // its parent unless an Enter of a sibling follows. The hint is taken once
    // the events of this move are handled, when the program is idle again.
    auto* widget = static_cast<QWidget*>(watched);
    pending_ = event->type() == QEvent::Enter ? widget : widget->parentWidget();
    if (!scheduled_) {
        scheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            scheduled_ = false;
            MouseOver(pending_.data());
        });
    }
    return false;
}

}  // namespace rm9::app
