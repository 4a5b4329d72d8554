/*
 * Catches exceptions at event delivery and hands them to a reporter, which SetPrompts switches
 * between stderr and the error box.
 */
#include "app/Rm9Application.h"

#include "common/Command.h"
#include "common/Errors.h"

#include <cstdio>

namespace rm9::app {

Rm9Application::Rm9Application(int& argc, char** argv) : QApplication(argc, argv)
{
    SetPrompts(nullptr);
}

void Rm9Application::SetPrompts(Prompts* prompts)
{
    if (!prompts) {
        SetEscapedErrorReporter([](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
        return;
    }
    // The lambda keeps the bare pointer, so prompts must stay alive until SetPrompts is called
    // again with another or with null.
    SetEscapedErrorReporter([prompts](const QString& text) { prompts->ApplicationError(text); });
}

bool Rm9Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportEscapedError(e);
    } catch (...) {
        // Something thrown that is not a std::exception carries no readable text, so a fixed one
        // stands in.
        ReportEscapedError(CommandError(QStringLiteral("Неизвестная ошибка")));
    }
    return false;
}

}  // namespace rm9::app
