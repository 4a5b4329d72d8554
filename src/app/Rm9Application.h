#pragma once

#include "common/Prompts.h"

#include <QApplication>

namespace rm9::app {

// The text shown for an error that escaped a command: a full stop is added
// when the text does not already end in one.
QString EscapedErrorText(const QString& text);

// Catches every exception that escapes an event handler and shows it in the
// error box under the application title; the program then carries on.
class Rm9Application : public QApplication {
public:
    Rm9Application(int& argc, char** argv);
    void SetPrompts(Prompts* prompts) { prompts_ = prompts; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    Prompts* prompts_ = nullptr;
};

}  // namespace rm9::app
