#pragma once

// Texts that change with every measurement (status panels, readouts, labels,
// the caption) are kept here and put on the screen at display pace, in the
// chart's frames (see DisplayPace), however many measurements arrive: setting
// a label's text costs far more than decoding the frame. A text may be kept as
// what it is made from (LazyText) and is then formatted only when it is read
// or shown. Reads see the latest text at once; the screen shows the latest
// text of each at the next frame, and nothing is given to a label or the
// caption that equals what it already shows.
//
// The window's caption makes a round trip to the display server each time it
// is set: a paced caption (the run's countdown) reaches the screen at once when
// kCaptionPaceMs have passed since the last one shown, else the latest of them
// goes in the first frame after they have. While a run records, frames come
// every few tens of milliseconds, so the caption needs no wakeup of its own; a
// timer shows it kCaptionLatestMs after the last one when no frame came first.
// Any other caption goes to the screen at once.

#include "common/Clock.h"
#include "common/LazyText.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace rm9::app {

class DeferredTexts final {
public:
    static constexpr qint64 kCaptionPaceMs = 200;
    static constexpr qint64 kCaptionLatestMs = 250;  // four captions a second at the least

    // requestFrame asks for the next frame, which calls Show(); `clock` paces the caption.
    DeferredTexts(const Clock& clock, std::function<void(const QString&)> setCaption,
                  std::function<void()> requestFrame);

    // A label whose text goes through this store; the slot names it.
    int Add(QLabel* label);
    void Set(int slot, const QString& text);
    void SetLazy(int slot, const LazyText& text);
    const QString& Text(int slot) const;
    // paced: a text of the run's countdown, see above.
    void SetCaption(const QString& text, bool paced = false);
    // The texts changed since the last frame, to the screen.
    void Show();

private:
    struct Slot {
        QLabel* label;
        mutable QString text;           // the latest text, once made
        mutable std::optional<LazyText> source;  // what it is made from, while not yet made
        QString shown;                   // what the label shows
        bool dirty = false;
    };
    void MarkDirty(Slot& s);
    void ShowCaption();

    const Clock& clock_;
    std::vector<Slot> slots_;
    QString caption_;
    QString shownCaption_;
    bool captionShown_ = false;  // something was given to the caption
    bool captionDirty_ = false;
    qint64 captionShownMs_ = 0;
    QTimer captionTimer_;
    std::function<void(const QString&)> setCaption_;
    std::function<void()> requestFrame_;
};

}  // namespace rm9::app
