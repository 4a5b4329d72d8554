// A program for SystemEndTest: the window set, crash journal and system-end
// watch set up as the program sets them up, with points in the first two
// channels (as many as the first argument says) and the potential 123.5 typed
// in the store's first cell, so that an end has something to save. Prints
// "ready" once its event loop runs and "boxes=<n>" after it ends.
#include "app/Rm9Application.h"
#include "app/MainWindow.h"
#include "app/SystemEnd.h"
#include "app/WindowSet.h"
#include "channels/Series.h"
#include "common/Clock.h"
#include "journal/Journal.h"
#include "journal/JournalFolder.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace rm9;

int main(int argc, char** argv)
{
    QCoreApplication::setOrganizationName(QString::fromLatin1(link::ComPortMap::kOrganisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(link::ComPortMap::kApplication));
    app::Rm9Application application(argc, argv);
    testing_support::FakePrompts prompts;
    application.SetPrompts(&prompts);
    app::SystemEnd systemEnd;
    QString error;
    if (!systemEnd.Watch(&error))
        return 3;
    SystemClock clock;
    testing_support::NullPort port;
    link::ComPortMap ports;
    std::unique_ptr<journal::Journal> journal = journal::Journal::Create(journal::DefaultJournalFolder(), clock, &error);
    if (!journal)
        return 4;
    int result = 0;
    {
        app::WindowSet windows(prompts, clock, port, ports, {QDir::currentPath(), false, journal.get()});
        windows.MainWindow().show();
        systemEnd.SetTargets(&windows.MainWindow().Session(), &windows.MainWindow(), journal.get());
        const int points = argc > 1 ? std::atoi(argv[1]) : 0;
        for (int i = 0; i < points; ++i)
            windows.MainWindow().Channels().SeriesOf(1 + i % 2).Append(i, 0.5 * i);
        if (!windows.IonStore().CommitCell(0, 1, QStringLiteral("123.5")))
            return 5;
        QTimer::singleShot(0, [] {
            std::printf("ready\n");
            std::fflush(stdout);
        });
        result = QApplication::exec();
        systemEnd.AfterEventLoop();
    }
    application.SetPrompts(nullptr);
    std::printf("boxes=%d\n", int(prompts.boxes.size()));
    for (const QString& box : prompts.boxes)
        std::printf("%s\n", qPrintable(box));
    return result;
}
