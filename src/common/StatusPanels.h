#pragma once

#include <QString>

namespace rm9 {

// The main window's status bar as the core sees it. Panels are numbered from 0:
// 0 reading text, 1 channel number, 2 hint line, 3 raw frame bytes.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void SetPanelText(int panel, const QString& text) = 0;
};

}  // namespace rm9
