#pragma once

// What shows under a label, when the label can paint it itself: the brush
// that lets SteadyLabel paint as an opaque widget (alone, without the window
// and the widgets between painted under it at every new text).

#include <QBrush>
#include <QLabel>

#include <optional>

namespace rm9::app {

// The one solid, opaque brush that fills the label's rectangle on the screen
// before the label paints, when it is known to be just that: the label's
// own background when it fills it, else the window's, where everything
// between the window and the label paints nothing there (plain widgets,
// frames that only draw their frame around it) and the label's palette
// shows the same brush (so that rendering the label alone paints it too).
// The window itself is taken to paint its background alone under its
// children, as a QWidget does. None in any other case: the label is then
// painted over what lies under it, as a QLabel is.
std::optional<QBrush> OpaqueBackground(const QLabel& label);

}  // namespace rm9::app
