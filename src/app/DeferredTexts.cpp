// The texts of one display frame, kept until the frame (see DeferredTexts.h).
#include "app/DeferredTexts.h"

#include <QLabel>

namespace rm9::app {

DeferredTexts::DeferredTexts(std::function<void(const QString&)> setCaption, std::function<void()> requestFrame)
    : setCaption_(std::move(setCaption)), requestFrame_(std::move(requestFrame))
{
}

int DeferredTexts::Add(QLabel* label)
{
    // Opaque: a new text repaints the label alone, not the panel under it.
    label->setAutoFillBackground(true);
    slots_.push_back({label, label->text(), false});
    return static_cast<int>(slots_.size()) - 1;
}

void DeferredTexts::Set(int slot, const QString& text)
{
    Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.text == text)
        return;
    s.text = text;
    s.dirty = true;
    requestFrame_();
}

void DeferredTexts::SetCaption(const QString& text)
{
    if (captionSet_ && text == caption_)
        return;  // the countdown repeats the same caption many times a second
    captionSet_ = true;
    caption_ = text;
    captionDirty_ = true;
    requestFrame_();
}

void DeferredTexts::Show()
{
    for (Slot& s : slots_) {
        if (s.dirty) {
            s.label->setText(s.text);
            s.dirty = false;
        }
    }
    if (captionDirty_) {
        captionDirty_ = false;
        setCaption_(caption_);
    }
}

}  // namespace rm9::app
