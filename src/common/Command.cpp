/*
 * Finishes error texts with a full stop and hands those that escape a command to one process-wide
 * reporter, which has to be set before commands run.
 */
#include "common/Command.h"

#include "common/Errors.h"
#include "common/Prompts.h"

namespace rm9 {
namespace {

std::function<void(const QString&)>& Reporter()
{
    static std::function<void(const QString&)> reporter;
    return reporter;
}

}  // namespace

QString EscapedErrorText(const QString& text)
{
    // "Disk full" becomes "Disk full."; an empty text becomes a lone full stop.
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

void ReportFileError(Prompts& prompts, const QString& text)
{
    prompts.ApplicationError(EscapedErrorText(text));
}

void SetEscapedErrorReporter(std::function<void(const QString& text)> reporter)
{
    Reporter() = std::move(reporter);
}

void ReportEscapedError(const std::exception& error)
{
    const QString text = EscapedErrorText(ErrorText(error));
    if (Reporter())
        Reporter()(text);
}

void RunCommand(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        // With no reporter the same exception goes on to the caller; one not derived from
        // std::exception does so in either case.
        if (!Reporter())
            throw;
        // Copied first: the box runs an event loop, and the exception object
        // ends with this handler.
        const QString text = EscapedErrorText(ErrorText(e));
        Reporter()(text);
    }
}

}  // namespace rm9
