// rm9-loadmeter: the whole program under load. It starts the simulator on a
// pseudo-terminal, makes the real main window (offscreen unless a platform is
// given) with the real serial port on it, marks all eight channels, connects,
// starts a recording over a history of points already held, and measures the
// process: CPU seconds per 100 k frames sent flat out, CPU % of one core at the
// 9600-baud line rate, and resident bytes per point held. Given the X
// server's process (--x-server, with QT_QPA_PLATFORM=xcb and a private X
// server: bench/loadmeter-x-figures.sh), its CPU over the same interval too.
#include "BenchWindow.h"
#include "app/MainWindow.h"
#include "PaintCounts.h"
#include "ProcessFigures.h"
#include "SimulatedProgram.h"
#include "channels/ChartView.h"
#include "link/QtSerialPortAdapter.h"
#include "support/NullPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

using rm9::bench::CpuSeconds;
using rm9::bench::ResidentBytes;

// CPU seconds (user + system) another process has used so far, from
// /proc/<pid>/stat; 0 without a process (pid 0) or when it cannot be read.
double ProcessCpuSeconds(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The name, in parentheses, may hold spaces: the fields follow its last ')'.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));  // utime, stime
}

// The screen traces of all lines that went on from the last one.
qint64 TracesGoneOn(rm9::channels::ChartView& chart)
{
    qint64 n = 0;
    for (int k = 1; k <= rm9::channels::kChannelCount; ++k)
        n += chart.LineOf(k).ScreenTracesGoneOn();
    return n;
}

struct Result {
    qint64 frames = 0;
    double cpuSeconds = 0;
    double xServerCpuSeconds = 0;  // the X server's over the same interval
    double wallSeconds = 0;
    double loadedBytesPerPoint = 0;
    double liveBytesPerPoint = 0;
    qint64 framesDrawn = 0;
    qint64 framesSkipped = 0;
    qint64 framesOfLinesOnly = 0;
    qint64 tracesGoneOn = 0;  // line traces that went on from the last (the last column traced again)
    long sleeps = 0;
    std::vector<double> clickMs;  // channel box click -> line drawn, at the line rate
};

// One run: `history` points per channel held before the frames arrive; the
// simulator sends `frames` frames flat out, or for `lineSeconds` at 9600 baud.
Result Measure(const QString& simulator, qint64 history, qint64 frames, double lineSeconds, QSize chartSize,
               qint64 xServer, rm9::bench::PaintCounts* paints)
{
    Result result;
    QProcess sim;
    QStringList args{QStringLiteral("--baud"), QStringLiteral("9600")};
    if (lineSeconds > 0)
        args << QStringLiteral("--count") << QString::number(static_cast<qint64>((lineSeconds + 60) * 62.4));
    else
        // The simulator starts before the window connects and drops what nobody
        // reads: it sends far more than is measured, and the measurement takes
        // `frames` frames once they flow steadily.
        args << QStringLiteral("--fast") << QStringLiteral("--count") << QString::number(frames * 50);
    const QString device = rm9::bench::StartSimulator(sim, simulator, args, 10'000);
    if (device.isEmpty()) {
        std::fprintf(stderr, "rm9-loadmeter: the simulator %s did not start\n", qPrintable(simulator));
        std::exit(2);
    }

    rm9::bench::SimulatedProgram<rm9::testing_support::NullPrompts, rm9::link::QtSerialPortAdapter> program(device);
    rm9::app::MainWindow& window = program.window;
    rm9::bench::ShowWithChart(window, chartSize);
    rm9::bench::RecordOverHistory(window, history, [&](auto load) {
        const double beforeLoad = ResidentBytes();
        load();
        result.loadedBytesPerPoint = history > 0 ? (ResidentBytes() - beforeLoad) / (8.0 * history) : 0;
    });

    auto held = [&] {
        qint64 n = 0;
        for (int k = 1; k <= 8; ++k)
            n += window.Channels().SeriesOf(k).Count();
        return n - 8 * history;
    };
    // Measured from the first frame to the last one seen.
    QElapsedTimer wall;
    QElapsedTimer sinceProgress;
    double cpuStart = 0;
    double xServerStart = 0;
    double residentStart = 0;
    qint64 framesStart = 0;
    qint64 drawnStart = 0;
    qint64 skippedStart = 0;
    qint64 linesOnlyStart = 0;
    qint64 goneOnStart = 0;
    long sleepsStart = 0;
    qint64 last = 0;
    bool started = false;
    bool warm = false;
    bool measured = false;  // CPU and memory measured; clicks follow at the line rate
    constexpr size_t kClicks = 20;
    sinceProgress.start();
    // The program's own event loop runs; a look at the counts once a second
    // at the line rate, four times flat out (each look is a turn of the loop,
    // charged to the program).
    QEventLoop loop;
    QTimer look;
    QTimer clicker;
    auto takeFigures = [&](qint64 now) {
        result.cpuSeconds = CpuSeconds() - cpuStart;
        result.xServerCpuSeconds = ProcessCpuSeconds(xServer) - xServerStart;
        result.sleeps = rm9::bench::Sleeps() - sleepsStart;
        result.framesDrawn = window.Chart().FramesDrawn() - drawnStart;
        result.framesSkipped = window.Chart().FramesSkipped() - skippedStart;
        result.framesOfLinesOnly = window.Chart().FramesOfLinesOnly() - linesOnlyStart;
        result.tracesGoneOn = TracesGoneOn(window.Chart()) - goneOnStart;
        result.frames = now - framesStart;
        result.wallSeconds = wall.elapsed() / 1000.0;
        result.liveBytesPerPoint = (ResidentBytes() - residentStart) / std::max<qint64>(1, result.frames);
        if (paints)
            paints->Print(result.wallSeconds);
    };
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        const qint64 now = held();
        if (now == last) {
            if (sinceProgress.elapsed() > 3000) {
                if (started && !measured)
                    takeFigures(now);  // the frames stopped early: what was seen
                loop.quit();
            }
            return;
        }
        last = now;
        sinceProgress.restart();
        // The frames sent while the window was made and the history loaded
        // arrive in a burst: measure from 3 s (line rate) or 0.5 s (flat out)
        // after the first frame.
        const bool rebase = !warm && started && wall.elapsed() > (lineSeconds > 0 ? 3000 : 500);
        if (!started || rebase) {
            warm = warm || rebase;
            started = true;
            wall.start();
            cpuStart = CpuSeconds();
            xServerStart = ProcessCpuSeconds(xServer);
            sleepsStart = rm9::bench::Sleeps();
            residentStart = ResidentBytes();
            framesStart = now;
            drawnStart = window.Chart().FramesDrawn();
            skippedStart = window.Chart().FramesSkipped();
            linesOnlyStart = window.Chart().FramesOfLinesOnly();
            goneOnStart = TracesGoneOn(window.Chart());
            if (paints)
                paints->Clear();
            return;
        }
        if (measured) {
            if (result.clickMs.size() >= kClicks)
                loop.quit();
            return;
        }
        // CPU and memory are read only when the measurement ends: reading
        // them (a file of /proc) costs the program time it would be charged.
        const double wallSeconds = wall.elapsed() / 1000.0;
        if (lineSeconds > 0 ? wallSeconds >= lineSeconds : warm && now - framesStart >= frames) {
            takeFigures(now);
            measured = true;
            if (lineSeconds <= 0)
                loop.quit();
            else
                clicker.start(500);
        }
    });
    // At the line rate, once the CPU is measured, twice a second: channel 8's
    // box off, then on again, timed from the click until the chart has drawn
    // its line, while the frames keep coming.
    QElapsedTimer sinceClick;
    bool clickPending = false;
    QCheckBox* box8 = window.findChild<QCheckBox*>(QStringLiteral("CheckBox8"));
    QObject::connect(&window.Chart(), &QCustomPlot::afterReplot, &loop, [&] {
        if (clickPending) {
            result.clickMs.push_back(sinceClick.nsecsElapsed() / 1e6);
            clickPending = false;
        }
    });
    QObject::connect(&clicker, &QTimer::timeout, &loop, [&] {
        if (clickPending)
            return;
        if (box8->isChecked()) {
            box8->click();
            return;
        }
        sinceClick.start();
        clickPending = true;
        box8->click();
    });
    look.start(lineSeconds > 0 ? 1000 : 250);
    if (paints)
        qApp->installEventFilter(paints);
    loop.exec();
    if (paints)
        qApp->removeEventFilter(paints);
    sim.kill();
    sim.waitForFinished();
    return result;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

struct Options {
    QString sim;
    qint64 frames = 0;
    double lineSeconds = 0;
    int repeat = 1;
    QSize chartSize;
    qint64 xServer = 0;  // the X server's process; 0: none
    bool paintCounts = false;
};

// The runs at one history and their medians. CPU figures are % of one core
// over the measured interval: the program's, the X server's and their sum.
void ReportHistory(const Options& o, qint64 history)
{
    std::vector<double> cpuPer100k, loaded, live, cpuPercent, xPercent, sumPercent, clicks;
    rm9::bench::PaintCounts counts;
    rm9::bench::PaintCounts* paints = o.paintCounts ? &counts : nullptr;
    for (int r = 0; r < o.repeat; ++r) {
        if (o.frames > 0) {
            const Result flat = Measure(o.sim, history, o.frames, 0, o.chartSize, o.xServer, nullptr);
            cpuPer100k.push_back(flat.cpuSeconds / std::max<qint64>(1, flat.frames) * 1e5);
            loaded.push_back(flat.loadedBytesPerPoint);
            live.push_back(flat.liveBytesPerPoint);
            std::printf("history 8 x %lld, flat out: %lld frames in %.2f s, CPU %.3f s -> %.3f s per 100 k frames "
                        "(X server %.3f s); resident bytes per point: loaded %.2f, live %.2f\n",
                        history, flat.frames, flat.wallSeconds, flat.cpuSeconds, cpuPer100k.back(),
                        flat.xServerCpuSeconds, loaded.back(), live.back());
        }
        if (o.lineSeconds > 0) {
            const Result line = Measure(o.sim, history, 0, o.lineSeconds, o.chartSize, o.xServer, paints);
            clicks.insert(clicks.end(), line.clickMs.begin(), line.clickMs.end());
            const double wall = std::max(1e-9, line.wallSeconds);
            cpuPercent.push_back(100.0 * line.cpuSeconds / wall);
            xPercent.push_back(100.0 * line.xServerCpuSeconds / wall);
            sumPercent.push_back(cpuPercent.back() + xPercent.back());
            std::printf("history 8 x %lld, 9600 baud: %lld frames in %.1f s, CPU %.2f s -> %.2f %% of a core "
                        "(X server %.2f s -> %.2f %%, together %.2f %%); chart frames drawn %lld (%lld of them "
                        "lines only), found unchanged %lld; line traces gone on %lld; %.0f sleeps a second\n",
                        history, line.frames, line.wallSeconds, line.cpuSeconds, cpuPercent.back(),
                        line.xServerCpuSeconds, xPercent.back(), sumPercent.back(), line.framesDrawn,
                        line.framesOfLinesOnly, line.framesSkipped, line.tracesGoneOn, double(line.sleeps) / wall);
        }
        std::fflush(stdout);
    }
    std::printf("MEDIAN history 8 x %lld: %.3f s CPU per 100 k frames; %.2f %% CPU at 9600 baud "
                "(X server %.2f %%, together %.2f %%); resident bytes per point loaded %.2f, live %.2f; "
                "click -> line drawn %.1f ms (%zu clicks, max %.1f ms)\n",
                history, Median(cpuPer100k), Median(cpuPercent), Median(xPercent), Median(sumPercent),
                Median(loaded), Median(live), Median(clicks), clicks.size(),
                clicks.empty() ? 0.0 : *std::max_element(clicks.begin(), clicks.end()));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("RM-9 under load: CPU and memory of the whole program."));
    parser.addHelpOption();
    const QCommandLineOption simOption(QStringLiteral("sim"), QStringLiteral("The simulator."), QStringLiteral("path"),
                                       QStringLiteral(RM9_SIM_PATH));
    const QCommandLineOption framesOption(QStringLiteral("frames"), QStringLiteral("Frames sent flat out (100000; 0 skips)."),
                                          QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption historyOption(QStringLiteral("history"),
                                           QStringLiteral("Points per channel held: a list (1000,1000000)."),
                                           QStringLiteral("list"), QStringLiteral("1000,1000000"));
    const QCommandLineOption lineOption(QStringLiteral("line-seconds"),
                                        QStringLiteral("Seconds at the 9600-baud line rate (30; 0 skips)."),
                                        QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption repeatOption(QStringLiteral("repeat"), QStringLiteral("Runs of each measurement (3)."),
                                          QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption chartOption(
        QStringLiteral("chart"),
        QStringLiteral("The chart's size, WxH, after the window is shown (default: the window's designed size)."),
        QStringLiteral("size"));
    const QCommandLineOption xServerOption(
        QStringLiteral("x-server"),
        QStringLiteral("The X server's process id: its CPU over each interval is measured too (none)."),
        QStringLiteral("pid"), QStringLiteral("0"));
    const QCommandLineOption paintsOption(
        QStringLiteral("paint-counts"),
        QStringLiteral("At the line rate, the paint events of each widget a second (costs time: no CPU figures)."));
    parser.addOptions(
        {simOption, framesOption, historyOption, lineOption, repeatOption, chartOption, xServerOption, paintsOption});
    parser.process(app);
    const QString sim = parser.value(simOption);
    const qint64 frames = parser.value(framesOption).toLongLong();
    const double lineSeconds = parser.value(lineOption).toDouble();
    const int repeat = std::max(1, parser.value(repeatOption).toInt());
    const qint64 xServer = parser.value(xServerOption).toLongLong();
    QSize chartSize;
    if (parser.isSet(chartOption)) {
        const QStringList wh = parser.value(chartOption).split(QLatin1Char('x'));
        if (wh.size() == 2)
            chartSize = QSize(wh[0].toInt(), wh[1].toInt());
    }

    for (const QString& h : parser.value(historyOption).split(QLatin1Char(',')))
        ReportHistory({sim, frames, lineSeconds, repeat, chartSize, xServer, parser.isSet(paintsOption)}, h.toLongLong());
    return 0;
}
