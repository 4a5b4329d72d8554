// How many error boxes a noisy line shows to a user who reads each one: the
// real main window and QSerialPort adapter, fed by the simulator through a
// pseudo-terminal (e.g. `-- --bad-check 1`, every frame bad).
//
//   bench_noisy_line_boxes [--seconds N] [--read-ms MS] [--sim PATH] [-- SIM OPTIONS]
//
// Every box holds a nested event loop for MS milliseconds (the link keeps
// reading meanwhile, as under a real modal box), then closes. Prints the boxes
// shown, the shortest time from a box closing to the next opening (the time
// the user has to press "Откл"), the bad frames counted and the good ones
// decoded.

#include "SimulatedProgram.h"
#include "common/Prompts.h"
#include "link/FrameDecoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Error boxes that stay open for readMs, timed on a shared wall clock.
class ReadingPrompts final : public rm9::Prompts {
public:
    void Error(const QString& text) override
    {
        const qint64 opened = wall.elapsed();
        if (lastClosed >= 0)
            shortestGap = std::min(shortestGap, opened - lastClosed);
        ++boxes;
        if (boxes <= 3)
            std::printf("box %ld \"%s\" at %.1f s\n", boxes, qPrintable(text), opened / 1000.0);
        RunFor(readMs);
        lastClosed = wall.elapsed();
    }
    void Information(const QString& text) override { std::printf("box \"%s\"\n", qPrintable(text)); }
    void ApplicationError(const QString& text) override { std::printf("box \"%s\"\n", qPrintable(text)); }
    QString SaveFileName(const rm9::FileDialogRequest&) override { return {}; }
    QString OpenFileName(const rm9::FileDialogRequest&) override { return {}; }

    QElapsedTimer wall;
    int readMs = 1000;
    long boxes = 0;
    qint64 lastClosed = -1;
    qint64 shortestGap = std::numeric_limits<qint64>::max();
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Duration."),
                                           QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption readOption(QStringLiteral("read-ms"), QStringLiteral("How long each box stays open."),
                                        QStringLiteral("ms"), QStringLiteral("1000"));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The simulator."),
                                       QStringLiteral("path"),
                                       QCoreApplication::applicationDirPath() + "/../tools/rm9-sim/rm9-sim");
    parser.addOptions({secondsOption, readOption, simOption});
    parser.addPositionalArgument(QStringLiteral("sim-options"), QStringLiteral("Options of the simulator."));
    parser.process(app);

    QProcess sim;
    const QString device =
        rm9::bench::StartSimulator(sim, parser.value(simOption), parser.positionalArguments(), 5000);
    if (device.isEmpty()) {
        std::printf("the simulator did not start\n");
        return 1;
    }
    std::printf("simulator on %s: %s\n", qPrintable(device), qPrintable(parser.positionalArguments().join(' ')));

    rm9::bench::SimulatedProgram<ReadingPrompts, rm9::link::QtSerialPortAdapter> program(device);
    ReadingPrompts& prompts = program.prompts;
    prompts.readMs = parser.value(readOption).toInt();
    rm9::app::MainWindow& window = program.window;
    window.show();
    prompts.wall.start();
    window.ToggleConnection();
    if (!window.Link().IsOpen()) {
        std::printf("cannot connect to %s\n", qPrintable(device));
        return 1;
    }
    const int seconds = parser.value(secondsOption).toInt();
    RunFor(seconds * 1000);

    using Kind = rm9::link::FrameErrorNotices::Kind;
    const auto& notices = window.Decoder().Notices();
    std::printf("%d s connected, each box open %d ms: %ld boxes\n", seconds, prompts.readMs, prompts.boxes);
    if (prompts.boxes > 1)
        std::printf("  shortest time from a box closing to the next: %.2f s\n", prompts.shortestGap / 1000.0);
    std::printf("  counted: Error CRC %lld (%lld without a box), unknown command %lld, short %lld\n",
                (long long)notices.Count(Kind::BadCheck), (long long)notices.Unshown(Kind::BadCheck),
                (long long)notices.Count(Kind::UnknownCommand),
                (long long)notices.Count(Kind::ShortMeasurement));
    window.ToggleConnection();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
