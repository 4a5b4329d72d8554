#pragma once

// The whole program fed by the simulator through a pseudo-terminal, for the
// benchmarks that measure the running program.

#include "app/MainWindow.h"
#include "common/Clock.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "table/MeasurementTable.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace rm9::bench {

// Starts the simulator and returns the device it serves (the first line it
// prints); empty when it did not start within timeoutMs.
inline QString StartSimulator(QProcess& sim, const QString& program, const QStringList& args, int timeoutMs)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, args);
    if (!sim.waitForReadyRead(timeoutMs))
        return {};
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The real main window with COM1 on `device`, and what it is made with.
template <typename PromptsType, typename PortType>
struct SimulatedProgram {
    explicit SimulatedProgram(const QString& device) : ports(Com1On(device)) {}

    PromptsType prompts;
    SystemClock clock;
    PortType port;
    link::ComPortMap ports;
    table::MeasurementTable table{prompts};
    sensorarray::IonStore store;
    QTemporaryDir dir;
    app::MainWindow window{{prompts, clock, port, ports, table, store, dir.path(), false}};

private:
    static link::ComPortMap Com1On(const QString& device)
    {
        link::ComPortMap map;
        map.Apply({{QStringLiteral("COM1"), device}});
        return map;
    }
};

}  // namespace rm9::bench
