#pragma once

#include <QString>
#include <stdexcept>

namespace rm9 {

// An error that ends a command. It escapes the handler and is shown by the
// application in its error box under the application title (a full stop is
// added there when the text has none).
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    QString Text() const { return text_; }

private:
    QString text_;
};

// A file could not be created or written; the text carries the system's words.
class IoError : public CommandError {
public:
    using CommandError::CommandError;
};

// A number left the range of the format it is stored in.
class FloatingPointOverflow : public CommandError {
public:
    FloatingPointOverflow() : CommandError(QStringLiteral("Floating point overflow")) {}
    using CommandError::CommandError;
};

// Any other floating-point failure (the logarithm of zero or less, ...).
class InvalidFloatingPointOperation : public CommandError {
public:
    InvalidFloatingPointOperation()
        : CommandError(QStringLiteral("Invalid floating point operation")) {}
    using CommandError::CommandError;
};

// The text shown for any exception that reaches the event loop.
QString ErrorText(const std::exception& e);

}  // namespace rm9
