#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace rm9 {

// The text shown for an error that escaped a command: a full stop is added
// when the text does not already end in one.
QString EscapedErrorText(const QString& text);

class Prompts;

// A file error that a command reports and then goes on from (a binary graph
// file, a chart picture): shown in the same box as a file error that ends a
// command, under the application title and with a full stop, so every file
// error of the program looks alike.
void ReportFileError(Prompts& prompts, const QString& text);

// Where errors that escape a command are shown: the application sets its error
// box under the application title. With none set, the error is thrown on.
void SetEscapedErrorReporter(std::function<void(const QString& text)> reporter);
// Shows `error` as an error that escaped a command (text with a full stop);
// with no reporter set it is dropped.
void ReportEscapedError(const std::exception& error);

// Runs one command handler. An error that escapes it ends the command and is
// reported right here, at the handler's edge, so that it never unwinds through
// the window library's own event code, which is not made to be unwound through
// (it would be left half-way through an event).
void RunCommand(const std::function<void()>& handler);

// A slot that runs `handler` of `object` as a command.
template <typename Object>
auto Command(Object* object, void (Object::*handler)())
{
    return [object, handler] { RunCommand([object, handler] { (object->*handler)(); }); };
}

}  // namespace rm9
