#pragma once

#include <QIcon>
#include <QPixmap>

namespace rm9::about {

// The program's icon (a meter dial over a "9"), for every window of the program.
QIcon ProgramIcon();

// The icon drawn at exactly `size` × `size` pixels, for pictures in the about boxes.
QPixmap ProgramIconPixmap(int size);

}  // namespace rm9::about
