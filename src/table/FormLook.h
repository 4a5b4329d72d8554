#pragma once

#include <QFont>
#include <QSize>

class QWidget;

namespace rm9::table {

// "MS Sans Serif", 11 pixels: the font of the table and report windows.
QFont MsSansSerif11();

// Gives a top-level window the outer size `outer` (frame included) once the
// platform knows the frame; before that the client area takes that size.
void ApplyOuterSize(QWidget& window, const QSize& outer);

}  // namespace rm9::table
