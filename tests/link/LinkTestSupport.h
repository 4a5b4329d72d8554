#pragma once

#include "common/StatusPanels.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>

namespace rm9::link::testing_support {

// Socket-notifier activations seen by the test application since the last reset.
extern std::atomic<long> socketActivations;

class RecordingPanels final : public StatusPanels {
public:
    void SetPanelText(int panel, const QString& text) override { panels[panel] = text; }
    std::map<int, QString> panels;
};

// Runs the event loop all the time (not in turns with pauses, as
// QTest::qWaitFor does) until `done` or `boundMs` have passed, looking every
// `checkMs`; returns `done()`.
inline bool RunUntil(const std::function<bool()>& done, int boundMs, int checkMs = 1)
{
    QEventLoop loop;
    QTimer check;
    check.setInterval(checkMs);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return done();
}

}  // namespace rm9::link::testing_support
