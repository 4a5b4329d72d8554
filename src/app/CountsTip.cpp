/*
 * Makes a widget's tip text on demand: an event filter catches the ToolTip event, sets the fresh
 * text and lets the event pass on, so that Qt then shows it.
 */
#include "app/CountsTip.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace rm9::app {
namespace {

// Fills in the widget's tip just before Qt shows it.
class CountsTipFilter final : public QObject {
public:
    CountsTipFilter(QWidget* widget, std::function<QString()> text)
        : QObject(widget), widget_(widget), text_(std::move(text))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::ToolTip)
            widget_->setToolTip(text_());
        return false;
    }

private:
    QWidget* widget_;
    std::function<QString()> text_;
};

}  // namespace

void SetCountsTip(QWidget* widget, std::function<QString()> text)
{
    // The widget is the filter's parent and deletes it along with itself.
    widget->installEventFilter(new CountsTipFilter(widget, std::move(text)));
}

}  // namespace rm9::app
