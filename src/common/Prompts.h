#pragma once

#include <QString>

namespace rm9 {

// What a file dialog is asked to show. Filters are in Qt's form:
// "Text (*.txt);;Graph (*.g??)". An empty result means the user cancelled.
struct FileDialogRequest {
    QString title;
    QString filter;
    QString defaultSuffix;      // added to a name typed without extension ("txt")
    QString initialPath;        // file or folder the dialog starts from
    bool confirmOverwrite = false;
};

// Every message box and file dialog of the program goes through this, so the
// core and the windows run in tests with a scripted fake.
class Prompts {
public:
    virtual ~Prompts() = default;
    // Modal error box, error icon, title "Error", one OK button.
    virtual void Error(const QString& text) = 0;
    // Modal information box, title "Information", one OK button.
    virtual void Information(const QString& text) = 0;
    // The box for an error that escaped a command: title is the application title.
    virtual void ApplicationError(const QString& text) = 0;
    virtual QString SaveFileName(const FileDialogRequest& request) = 0;
    virtual QString OpenFileName(const FileDialogRequest& request) = 0;
    // Modal question box with the buttons "Да" and "Нет"; true for "Да".
    // Answers "Нет" where no one can be asked.
    virtual bool Question(const QString& text)
    {
        Q_UNUSED(text);
        return false;
    }
};

}  // namespace rm9
