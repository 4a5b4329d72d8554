#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace rm9::app {

// A pop-up tip over `widget` (and its children without a tip of their own)
// whose text is made by `text` each time the tip is asked for, so counts that
// change with every frame cost nothing until someone looks at them.
void SetCountsTip(QWidget* widget, std::function<QString()> text);

}  // namespace rm9::app
