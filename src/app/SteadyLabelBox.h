#pragma once

// A box without a layout that holds one label whose text changes with every
// measurement (see below why).

#include <QLabel>
#include <QWidget>

namespace rm9::app {

// Holds a label whose text changes with every measurement. A label in a
// layout makes the whole window lay itself out again at each new text (its
// size hint may have changed); held in a box of its own, without a layout,
// it keeps the size the window gave the box and a new text only repaints it.
// The box asks the layout for the label's size with one line of text.
class SteadyLabelBox final : public QWidget {
public:
    SteadyLabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label)
    {
        label->setParent(this);
        setSizePolicy(label->sizePolicy());
        setMinimumSize(label->minimumSize());
        setMaximumSize(label->maximumSize());
        const QString text = label->text();
        label->setText(QStringLiteral("0"));
        hint_ = label->sizeHint();
        minimumHint_ = label->minimumSizeHint();
        label->setText(text);
    }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return minimumHint_; }

protected:
    // Fixed at the box's size: a label whose least and greatest sizes are
    // one asks no one to look at its size again when its text changes.
    void resizeEvent(QResizeEvent*) override
    {
        label_->setFixedSize(size());
        label_->move(0, 0);
    }

private:
    QLabel* label_;
    QSize hint_;
    QSize minimumHint_;
};

}  // namespace rm9::app
