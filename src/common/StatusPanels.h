#pragma once

#include "common/LazyText.h"

#include <QString>

namespace rm9 {

// The main window's status bar as the core sees it. Panels are numbered from 0:
// 0 reading text, 1 channel number, 2 hint line, 3 raw frame bytes.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual void SetPanelText(int panel, const QString& text) = 0;
    // A text that changes with every frame: a panel that is drawn at display
    // pace keeps it and formats it only when shown.
    virtual void SetPanelTextLazy(int panel, const LazyText& text) { SetPanelText(panel, text.Text()); }
};

}  // namespace rm9
