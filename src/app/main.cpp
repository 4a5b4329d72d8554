// The program: creates the seven windows in their order and runs the event loop.

#include "about/ProgramIcon.h"
#include "app/JournalRecovery.h"
#include "app/QtPrompts.h"
#include "app/QtTranslations.h"
#include "app/Rm9Application.h"
#include "app/WindowSet.h"
#include "app/MainWindow.h"
#include "app/ParentConsole.h"
#include "app/SleepGuard.h"
#include "app/SystemEnd.h"
#include "common/Clock.h"
#include "common/Version.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "link/ComPorts.h"
#include "link/QtSerialPortAdapter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QSettings>

#include <cstdio>

using namespace rm9;

namespace {

// The Windows faces the windows are designed for, mapped to metric-compatible
// faces with Cyrillic where those are missing.
void MapFonts()
{
    // Substitutes are tried in the order listed, so the Windows face is preferred over the
    // Liberation one where both are installed.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman Cyr"),
                               {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("Courier New"), {QStringLiteral("Liberation Mono")});
}

// Both the registration in DescribeOptions and the isSet query in main use this one instance, so
// the option's name is written only once. It is built on the first call.
const QCommandLineOption& SensorArrayOption()
{
    static const QCommandLineOption option(
        QStringList{QStringLiteral("sensor-array")},
        QStringLiteral("Показать кнопку \"Гексатон\", открывающую окно датчиков "
                       "(или в файле настроек: [ui] showSensorArrayButton=true)."));
    return option;
}

// Called on both paths through main, so the help text lists the same options that the full program
// accepts.
void DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("RM-9: программа восьмиканального иономера \"Ривомер-9\".\n\n")
        + link::PortMappingHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(link::PortCommandLineOption());
    parser.addOption(SensorArrayOption());
}

// Looks at the raw arguments because the answer decides which application class main constructs,
// and QCommandLineParser works only after that. Only whole arguments match; a combined form such
// as "-hv" goes on to the full start, where the parser deals with it.
bool AsksForHelpOrVersion(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v"
            || arg == "--version")
            return true;
    }
    return false;
}

// The port map from the settings and the command line; false after telling
// on the console what is wrong with the command line.
bool LoadPorts(const QCommandLineParser& parser, const QSettings& settings, link::ComPortMap& ports)
{
    ports.LoadSettings(settings);
    const link::PortOverrides overrides = link::ParsePortOverrides(parser.values(link::PortCommandLineOption()));
    if (!overrides.errors.isEmpty()) {
        app::UseParentConsole();
        for (const QString& e : overrides.errors)
            std::fprintf(stderr, "%s\n", qPrintable(e));
        return false;
    }
    ports.Apply(overrides.overrides);
    return true;
}

// The windows, the journal and the system's end around the event loop.
int RunProgram(app::Rm9Application& application, const link::ComPortMap& ports, bool showSensorArrayButton)
{
    app::QtPrompts prompts;
    application.SetPrompts(&prompts);
    // Logout, shutdown, Ctrl+C: watched before the journal exists, answered
    // once the windows do.
    app::SystemEnd systemEnd;
    if (QString watchError; !systemEnd.Watch(&watchError))
        std::fprintf(stderr, "%s\n", qPrintable(watchError));
    SystemClock clock;
    link::QtSerialPortAdapter port;
    // This program's crash journal, locked for as long as it runs; it outlives
    // the windows that write to it.
    const QString journalFolder = journal::DefaultJournalFolder();
    QString journalError;
    std::unique_ptr<journal::Journal> recordingJournal = journal::Journal::Create(journalFolder, clock, &journalError);
    // Sleep is held off while a run records; it outlives the windows.
    const std::unique_ptr<app::SleepInhibitor> sleepInhibitor = app::SystemSleepInhibitor();
    app::WindowSet windows(prompts, clock, port, ports,
                           {QDir::currentPath(), showSensorArrayButton, recordingJournal.get(), sleepInhibitor.get()});
    windows.MainWindow().show();
    systemEnd.SetTargets(&windows.MainWindow().Session(), &windows.MainWindow(), recordingJournal.get());
    if (!recordingJournal)
        prompts.Error(QStringLiteral("Журнал записи не создан (%1): данные записи не защищены от сбоя.").arg(journalError));
    // A question that the system's end interrupts is no "Нет": the journal
    // stays for the next start.
    app::OfferLeftoverJournals(journalFolder, windows.MainWindow(), prompts, recordingJournal.get(),
                               &windows.MainWindow(), [&systemEnd] { return systemEnd.Ended(); });
    const int result = QApplication::exec();
    // A normal end: the user had the chance to save (after a system's request
    // the journal is kept when it holds points).
    systemEnd.AfterEventLoop();
    application.SetPrompts(nullptr);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(link::ComPortMap::kOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(link::ComPortMap::kApplication));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    if (AsksForHelpOrVersion(argc, argv)) {
        // Help and version need no display.
        app::UseParentConsole();
        QCoreApplication core(argc, argv);
        app::InstallQtTranslations(core);
        QCommandLineParser parser;
        DescribeOptions(parser);
        parser.process(core);
        return 0;
    }

    app::Rm9Application application(argc, argv);
    app::InstallQtTranslations(application);
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(application);
    QSettings settings;
    link::ComPortMap ports;
    if (!LoadPorts(parser, settings, ports))
        return 2;
    MapFonts();
    QApplication::setWindowIcon(about::ProgramIcon());
    return RunProgram(application, ports,
                      parser.isSet(SensorArrayOption())
                          || settings.value(QStringLiteral("ui/showSensorArrayButton"), false).toBool());
}
