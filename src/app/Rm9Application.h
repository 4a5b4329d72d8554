#pragma once

#include "common/Prompts.h"

#include <QApplication>

namespace rm9::app {

// Shows every error that escapes a command in the error box under the
// application title (through `prompts`); the program then carries on. Command
// handlers report their own errors (RunCommand); an exception that still
// reaches the event loop is caught here, as the last net.
class Rm9Application : public QApplication {
public:
    Rm9Application(int& argc, char** argv);
    void SetPrompts(Prompts* prompts);
    bool notify(QObject* receiver, QEvent* event) override;

};

}  // namespace rm9::app
