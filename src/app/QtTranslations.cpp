/*
 * Tries each catalogue in turn, keeps the translators that load and counts them.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rm9::app {

int InstallQtTranslations(QCoreApplication& application)
{
    // qtbase holds the widgets, dialogs and print support; qtserialport the
    // port's error texts.
    static const char* const kCatalogues[] = {"qtbase", "qtserialport"};
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* name : kCatalogues) {
        // The application is the parent, so an installed translator outlives this function; Qt
        // itself stores only the pointer.
        auto* translator = new QTranslator(&application);
        // For a German locale the name tried is, for example, qtbase_de.
        if (translator->load(QLocale::system(), QString::fromLatin1(name), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            ++installed;
        } else {
            // A translator that failed would otherwise stay in memory until the application ends.
            delete translator;
        }
    }
    return installed;
}

}  // namespace rm9::app
