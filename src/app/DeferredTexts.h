#pragma once

// Texts that change with every measurement (status panels, readouts, labels,
// the caption) are kept here and put on the screen at display pace, in the
// chart's frames (see DisplayPace), however many measurements arrive: setting
// a label's text costs far more than decoding the frame. Reads see the latest
// text at once; the screen shows the latest text of each at the next frame.

#include <QString>

#include <functional>
#include <vector>

class QLabel;

namespace rm9::app {

class DeferredTexts final {
public:
    // requestFrame asks for the next frame, which calls Show().
    DeferredTexts(std::function<void(const QString&)> setCaption, std::function<void()> requestFrame);

    // A label whose text goes through this store; the slot names it.
    int Add(QLabel* label);
    void Set(int slot, const QString& text);
    const QString& Text(int slot) const { return slots_[static_cast<size_t>(slot)].text; }
    void SetCaption(const QString& text);
    // The texts changed since the last frame, to the screen.
    void Show();

private:
    struct Slot {
        QLabel* label;
        QString text;
        bool dirty;
    };
    std::vector<Slot> slots_;
    QString caption_;
    bool captionDirty_ = false;
    bool captionSet_ = false;
    std::function<void(const QString&)> setCaption_;
    std::function<void()> requestFrame_;
};

}  // namespace rm9::app
