#include "app/Rm9Application.h"

#include "common/Errors.h"

#include <cstdio>

namespace rm9::app {

QString EscapedErrorText(const QString& text)
{
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

Rm9Application::Rm9Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Rm9Application::notify(QObject* receiver, QEvent* event)
{
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        text = ErrorText(e);
    } catch (...) {
        text = QStringLiteral("Неизвестная ошибка");
    }
    // The box runs its own event loop, so it is opened outside the handler.
    if (prompts_)
        prompts_->ApplicationError(EscapedErrorText(text));
    else
        std::fprintf(stderr, "%s\n", qPrintable(EscapedErrorText(text)));
    return false;
}

}  // namespace rm9::app
