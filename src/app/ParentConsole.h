#pragma once

// Where the program was started from a console, its standard output and
// error go there. On Windows rm9.exe is a GUI program, which no console is
// given: it attaches to the console of the program that started it, if any,
// so that --help, --version and command-line errors are printed there (Qt
// shows them in a box where there is none). Elsewhere this does nothing.
namespace rm9::app {

void UseParentConsole();

}  // namespace rm9::app
