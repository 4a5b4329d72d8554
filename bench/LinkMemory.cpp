// Resident memory and throughput of the whole program's receive path: the real
// main window, the QSerialPort adapter and the link, fed by the simulator
// through a pseudo-terminal, all eight channels marked.
//
//   bench_link_memory [--seconds N] [--hold-box] [--record] [--sim PATH] [-- SIM OPTIONS]
//
// Without --hold-box it runs N seconds and prints resident memory at the start
// and its largest rise, and the measurements per second decoded and
// dispatched (for `-- --fast`: flat out). With --hold-box the first error box
// ("Error CRC" from a bad frame; pass `-- --bad-check 0.05`) is held open for
// N seconds, as by a user who has left the room, while the bytes keep coming;
// then the box is closed and the queued bytes are decoded.

#include "app/MainWindow.h"
#include "ProcessFigures.h"
#include "SimulatedProgram.h"
#include "common/Prompts.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using rm9::bench::CpuSeconds;
using rm9::bench::ResidentBytes;

constexpr int kFrameBytes = 14;


void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The real port, counting what the link reads from it.
class CountingPort final : public rm9::link::Port {
public:
    bool Open(const QString& device, int baudRate) override { return port_.Open(device, baudRate); }
    void Close() override { port_.Close(); }
    bool IsOpen() const override { return port_.IsOpen(); }
    void SetBaudRate(int baudRate) override { port_.SetBaudRate(baudRate); }
    QByteArray Read(qint64 maxBytes) override
    {
        QByteArray bytes = port_.Read(maxBytes);
        read += bytes.size();
        return bytes;
    }
    bool DeviceLost() const override { return port_.DeviceLost(); }
    qint64 BytesWaiting() const { return port_.BytesWaiting(); }

    qint64 read = 0;

private:
    rm9::link::QtSerialPortAdapter port_;
};

// Message boxes: the first error box is held open for a while when asked.
class HoldingPrompts final : public rm9::Prompts {
public:
    void Error(const QString& text) override
    {
        ++errors;
        if (holdMs > 0 && !held) {
            held = true;
            std::printf("box \"%s\" opened, held for %d s\n", qPrintable(text), holdMs / 1000);
            if (onHold)
                onHold();
            return;
        }
        if (text != QLatin1String("Error CRC"))
            std::printf("box \"%s\"\n", qPrintable(text));
    }
    void Information(const QString& text) override { std::printf("box \"%s\"\n", qPrintable(text)); }
    void ApplicationError(const QString& text) override { std::printf("box \"%s\"\n", qPrintable(text)); }
    QString SaveFileName(const rm9::FileDialogRequest&) override { return {}; }
    QString OpenFileName(const rm9::FileDialogRequest&) override { return {}; }

    int holdMs = 0;
    bool held = false;
    long errors = 0;
    std::function<void()> onHold;
};

double ResidentMb()
{
    return ResidentBytes() / (1024.0 * 1024.0);
}

// The figures a run prints: resident memory at its start and at most, and
// the most bytes seen queued in the link and waiting in the port.
struct Figures {
    double startMb = 0;
    double mostMb = 0;
    qsizetype mostQueued = 0;
    qint64 mostInPort = 0;

    void Start() { startMb = mostMb = ResidentMb(); }
    void Sample(const rm9::link::SerialLink& link, const CountingPort& port)
    {
        mostMb = std::max(mostMb, ResidentMb());
        mostQueued = std::max(mostQueued, link.QueuedBytes());
        mostInPort = std::max(mostInPort, port.BytesWaiting());
    }
    void Report(const char* what, double wallS, qint64 bytes, double cpuS, const rm9::link::SerialLink& link)
    {
        const double mb = ResidentMb();
        mostMb = std::max(mostMb, mb);
        std::printf("%s: %.0f s, resident %.1f MB at start, %.1f MB at most (+%.1f MB), %.1f MB now\n", what,
                    wallS, startMb, mostMb, mostMb - startMb, mb);
        std::printf("  %.0f measurements/s (%lld bytes), CPU %.1f %% of a core, most queued %lld bytes, "
                    "most waiting in the port %lld bytes, dropped %lld bytes\n",
                    double(bytes) / kFrameBytes / wallS, (long long)bytes, 100.0 * cpuS / wallS,
                    (long long)mostQueued, (long long)mostInPort, (long long)link.DroppedBytes());
    }
};

// With --hold-box: the first error box holds the program `seconds` long,
// measured from its opening.
void HoldFirstBox(HoldingPrompts& prompts, CountingPort& port, rm9::link::SerialLink& link, Figures& figures,
                  int seconds)
{
    prompts.holdMs = seconds * 1000;
    prompts.onHold = [&prompts, &port, &link, &figures] {
        figures.Start();
        const qint64 read0 = port.read;
        const double cpu0 = CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        RunFor(prompts.holdMs);
        figures.Report("box held", double(wall.elapsed()) / 1000.0, port.read - read0, CpuSeconds() - cpu0, link);
        std::printf("  queued when the box closes: %lld bytes\n", (long long)link.QueuedBytes());
    };
}

// Waits for the held box to open and close, then lets the queue drain.
void AwaitTheBox(const HoldingPrompts& prompts, const rm9::link::SerialLink& link)
{
    QElapsedTimer waited;
    waited.start();
    while (!prompts.held && waited.elapsed() < 30000)
        RunFor(100);
    // The box has been closed: the queue drains.
    RunFor(2000);
    std::printf("2 s after the box: queued %lld bytes, resident %.1f MB\n", (long long)link.QueuedBytes(),
                ResidentMb());
}

// Without --hold-box: `seconds` of receiving.
void RunConnected(CountingPort& port, const rm9::link::SerialLink& link, Figures& figures, int seconds)
{
    figures.Start();
    const qint64 read0 = port.read;
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunFor(seconds * 1000);
    figures.Report("connected", double(wall.elapsed()) / 1000.0, port.read - read0 - link.QueuedBytes(),
                   CpuSeconds() - cpu0, link);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Duration."),
                                           QStringLiteral("n"), QStringLiteral("60"));
    const QCommandLineOption holdOption(QStringLiteral("hold-box"),
                                        QStringLiteral("Hold the first error box open for the duration."));
    const QCommandLineOption recordOption(QStringLiteral("record"),
                                          QStringLiteral("Record (chart points) as well."));
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The simulator."),
                                       QStringLiteral("path"),
                                       QCoreApplication::applicationDirPath() + "/../tools/rm9-sim/rm9-sim");
    parser.addOptions({secondsOption, holdOption, recordOption, simOption});
    parser.addPositionalArgument(QStringLiteral("sim-options"), QStringLiteral("Options of the simulator."));
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();

    QProcess sim;
    const QString device =
        rm9::bench::StartSimulator(sim, parser.value(simOption), parser.positionalArguments(), 5000);
    if (device.isEmpty()) {
        std::printf("the simulator did not start\n");
        return 1;
    }
    std::printf("simulator on %s: %s\n", qPrintable(device), qPrintable(parser.positionalArguments().join(' ')));

    rm9::bench::SimulatedProgram<HoldingPrompts, CountingPort> program(device);
    rm9::app::MainWindow& window = program.window;
    window.show();
    for (int k = 1; k <= 8; ++k)
        window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k))->setChecked(true);
    rm9::link::SerialLink& link = window.Link();
    Figures figures;
    QTimer sampler;  // fires inside the held box's loop too
    sampler.setInterval(1000);
    QObject::connect(&sampler, &QTimer::timeout, [&] { figures.Sample(link, program.port); });
    if (parser.isSet(holdOption))
        HoldFirstBox(program.prompts, program.port, link, figures, seconds);
    window.ToggleConnection();
    if (!link.IsOpen()) {
        std::printf("cannot connect to %s\n", qPrintable(device));
        return 1;
    }
    if (parser.isSet(recordOption))
        window.Run().StartStop();
    sampler.start();
    if (parser.isSet(holdOption))
        AwaitTheBox(program.prompts, link);
    else
        RunConnected(program.port, link, figures, seconds);
    std::printf("boxes: %ld\n", program.prompts.errors);
    window.ToggleConnection();
    sim.terminate();
    sim.waitForFinished(5000);
    return 0;
}
