#pragma once

#include "common/StatusPanels.h"

#include <QString>
#include <atomic>
#include <map>

namespace rm9::link::testing_support {

// Socket-notifier activations seen by the test application since the last reset.
extern std::atomic<long> socketActivations;

class RecordingPanels final : public StatusPanels {
public:
    void SetPanelText(int panel, const QString& text) override { panels[panel] = text; }
    std::map<int, QString> panels;
};

}  // namespace rm9::link::testing_support
