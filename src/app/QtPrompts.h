#pragma once

#include "common/Prompts.h"

#include <QString>

namespace rm9::app {

// Message boxes and file dialogs of the running program.
class QtPrompts final : public Prompts {
public:
    void Error(const QString& text) override;
    void Information(const QString& text) override;
    void ApplicationError(const QString& text) override;
    QString SaveFileName(const FileDialogRequest& request) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    bool Question(const QString& text) override;
};

// The application title: "RM-9", or the remaining time while a run counts
// down. It heads the box of an error that escaped a command.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

}  // namespace rm9::app
