#pragma once

class QCoreApplication;

namespace rm9::app {

// Loads Qt's own translations for the system's language from Qt's translations
// folder, so that the standard dialogs (open, save, font, print, page set-up,
// print preview), the message box buttons and the command-line help speak the
// user's language. The program's own texts are written in Russian in the code
// and are not translated. Returns how many catalogues were installed (none
// where the translations package is missing).
int InstallQtTranslations(QCoreApplication& application);

}  // namespace rm9::app
