// Figures, not a test: frames received through Wine's COM port from the Linux
// rm9-sim at the 9600 baud line rate, in order or not, and the processor time
// the Windows program (QtSerialPortAdapter, SerialLink, FrameDecoder) and the
// wineserver spent meanwhile. bench/wine-com-figures.sh runs it.
#include "link/FrameDecoder.h"
#include "link/QtSerialPortAdapter.h"
#include "link/SerialLink.h"
#include "support/FakePrompts.h"
#include "LinkTestSupport.h"
#include "WineHostDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

namespace {

using rm9::link::testing_support::WineHostDriver;

// The driver's "cpu" answer: clock ticks of the program and the wineserver.
struct CpuTicks {
    QString name;
    double program = 0;
    double server = 0;
    double hz = 100;
};

// Picks each value out of "key=value" text, up to the next whitespace, so "hz=100 name=x" gives
// 100 for hz. A key that is absent yields an empty string, which reads as 0 for the numbers.
CpuTicks ParseCpu(const QString& text)
{
    CpuTicks t;
    const auto field = [&](const char* key) {
        const QRegularExpression re(QStringLiteral("%1=(\\S*)").arg(QLatin1String(key)));
        return re.match(text).captured(1);
    };
    t.name = field("name");
    t.program = field("program").toDouble();
    t.server = field("wineserver").toDouble();
    // At least 1, since the tick differences are later divided by it and an absent or unreadable
    // rate reads as 0.
    t.hz = std::max(1.0, field("hz").toDouble());
    return t;
}

// Returns 0 only for a complete stream in order, and 1 for a failed setup, a driver that gives no
// answer, or lost or misordered frames.
int Run(const WineHostDriver& host)
{
    rm9::link::testing_support::RecordingPanels panels;
    rm9::testing_support::FakePrompts prompts;
    long long frames = 0;
    long long outOfOrder = 0;
    long long deliveries = 0;
    rm9::link::FrameDecoder decoder{panels, prompts, [&](const rm9::Measurement& m) {
        // The count of frames so far is the value expected next, and its remainder by 8 the
        // channel. The count is not realigned after a loss: if frame 5 is missing, frame 6 meets a
        // count of 5, and it and the frames after it count as out of order.
        if (m.value != double(frames) || m.channel != frames % 8)
            ++outOfOrder;
        ++frames;
    }};
    rm9::link::QtSerialPortAdapter port;
    // Declared after the port and the decoder, so it is destroyed before them; its callback uses
    // the decoder by reference.
    rm9::link::SerialLink link{port, prompts, [&](QByteArrayView bytes) {
        ++deliveries;
        decoder.Feed(bytes);
    }};

    if (!host.Ask("start") || !link.Open(host.Port(), 9600)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(host.Port()));
        return 1;
    }
    // Read once the port is open and before sending starts, so the cost of opening stays out of
    // the difference.
    const std::optional<QString> before = host.Ask("cpu");
    QElapsedTimer wall;
    wall.start();
    if (!before || !host.Ask("send"))
        return 1;
    // The stream lasts a minute at the line rate; a quarter more at most.
    const qint64 lineMs = qint64(host.Frames()) * 14 * 11 * 1000 / 9600;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // The time limit ends the wait when frames are lost and the count can never be reached. A
        // frame is 14 bytes of 11 bits, about 16 ms at 9600 baud, so 3740 frames give 59995 ms and
        // a limit of 74993 ms.
        if (frames >= host.Frames() || wall.elapsed() > lineMs * 5 / 4)
            loop.quit();
    });
    check.start(10);
    // Nothing here polls the link, so bytes arrive only while this loop runs.
    loop.exec();
    const double seconds = wall.elapsed() / 1000.0;
    const std::optional<QString> after = host.Ask("cpu");
    if (!after)
        return 1;
    const CpuTicks a = ParseCpu(*before);
    const CpuTicks b = ParseCpu(*after);
    // Ticks to seconds: 250 ticks at 100 a second are 2.5 s, or about 4.17 % of a 60 s run.
    const double program = (b.program - a.program) / b.hz;
    const double server = (b.server - a.server) / b.hz;

    std::printf("Wine COM port at 9600 baud 8N2, %lld frames sent by rm9-sim (%.1f s at the line rate)\n",
                (long long)host.Frames(), lineMs / 1000.0);
    std::printf("frames received: %lld of %d, %lld out of order, %lld error boxes\n", frames, host.Frames(),
                outOfOrder, (long long)prompts.boxes.size());
    std::printf("wall time from the first frame sent to the last received: %.1f s\n", seconds);
    std::printf("deliveries to the decoder: %lld (%.1f a second)\n", deliveries, deliveries / seconds);
    std::printf("processor time of the program (%s): %.2f s = %.2f %% of one core\n", qPrintable(b.name), program,
                100 * program / seconds);
    std::printf("processor time of its wineserver: %.2f s = %.2f %% of one core\n", server, 100 * server / seconds);
    link.Close();
    // Error boxes are printed above but do not change the result.
    return frames == host.Frames() && outOfOrder == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const WineHostDriver host;
    if (!host.Present()) {
        std::fprintf(stderr, "run by bench/wine-com-figures.sh (through tests/link/wine-com-port.sh)\n");
        // Differs from the 1 of a failed run, so a caller can tell that nothing was measured.
        return 2;
    }
    return Run(host);
}
