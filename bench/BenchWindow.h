#pragma once

// The real main window for the benchmarks that drive it: made with fakes for
// the port, clock and boxes (BenchWindow), and the steps that bring any main
// window to a recording over a history of points.

#include "app/MainWindow.h"
#include "channels/ChartView.h"
#include "common/Clock.h"
#include "link/ComPorts.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/NullPort.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSize>
#include <QTemporaryDir>

#include <cmath>
#include <utility>
#include <vector>

namespace rm9::bench {

// Shows the window; the window takes its designed size when first shown, and
// the chart is made `chart` after that when given.
inline void ShowWithChart(app::MainWindow& window, QSize chart)
{
    window.show();
    QCoreApplication::processEvents();
    if (chart.isValid()) {
        window.resize(window.size() + chart - window.Chart().size());
        QCoreApplication::processEvents();
    }
}

// All eight channels marked, connected ("Вкл", which clears them), `history`
// points a channel loaded before the time origin (so live points follow
// them), and a recording started ("Старт"). `aroundLoad` is handed the
// loading to run, for a benchmark that measures it.
template <typename AroundLoad>
void RecordOverHistory(app::MainWindow& window, qint64 history, AroundLoad aroundLoad)
{
    for (int k = 1; k <= 8; ++k)
        window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k))->click();
    window.findChild<QPushButton*>(QStringLiteral("BitBtn7"))->click();  // "Вкл"
    aroundLoad([&] {
        for (int k = 1; k <= 8; ++k) {
            std::vector<channels::Point> points;
            points.reserve(static_cast<size_t>(history));
            for (qint64 i = 0; i < history; ++i)
                points.push_back({(i - history) * 0.128, 100.0 * std::sin(i * 1e-3 * k)});
            window.Channels().SeriesOf(k).ReplaceSorted(std::move(points));
        }
    });
    window.findChild<QPushButton*>(QStringLiteral("Button8"))->click();  // "Старт"
}

inline void RecordOverHistory(app::MainWindow& window, qint64 history)
{
    RecordOverHistory(window, history, [](auto load) { load(); });
}

// The real main window with fakes for the port, clock and boxes, shown with
// the chart made `chart` (or at the window's designed size).
struct BenchWindow {
    explicit BenchWindow(QSize chart) { ShowWithChart(window, chart); }

    QCheckBox* Box(int k) { return window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k)); }
    channels::ChartView& Chart() { return window.Chart(); }

    testing_support::FakePrompts prompts;
    ManualClock clock;
    testing_support::NullPort port;
    link::ComPortMap ports;
    table::MeasurementTable table{prompts};
    sensorarray::IonStore store;
    QTemporaryDir dir;
    app::MainWindow window{{prompts, clock, port, ports, table, store, dir.path(), false}};
};

}  // namespace rm9::bench
