#pragma once

class QWidget;

namespace rm9::about {

// Puts a top-level window in the middle of the screen it is on (the primary
// screen when it has none yet).
void CentreOnScreen(QWidget& window);

}  // namespace rm9::about
