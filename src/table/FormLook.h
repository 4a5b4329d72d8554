#pragma once

#include <QFont>

namespace rm9::table {

// "MS Sans Serif", 11 pixels: the font of the table and report windows.
QFont MsSansSerif11();

}  // namespace rm9::table
