#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace rm9::app {

// Hints are stored as "short|long" in the widget property "hint"; the short
// part is always empty (no pop-up tips) and the long part goes to the hint line.
void SetHint(QWidget* widget, const QString& longPart);
// The long part of the hint of `widget` or, where it has none, of the nearest
// enclosing widget that has one; empty when none on the way has one.
QString HintFor(const QWidget* widget);

// Watches the mouse over every window of the program and reports the hint of
// the control under it whenever that text changes.
class HintTracker final : public QObject {
public:
    explicit HintTracker(std::function<void(const QString&)> showHint);
    ~HintTracker() override;
    QString CurrentHint() const { return current_; }
    // The mouse is now over `widget` (nullptr: over no window of the program).
    void MouseOver(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QString&)> showHint_;
    QString current_;
    QPointer<const QWidget> pending_;
    bool scheduled_ = false;
};

}  // namespace rm9::app
