// The texts of one display frame, kept until the frame (see DeferredTexts.h).
#include "app/DeferredTexts.h"

#include <QLabel>

namespace rm9::app {

DeferredTexts::DeferredTexts(const Clock& clock, std::function<void(const QString&)> setCaption,
                             std::function<void()> requestFrame)
    : clock_(clock), setCaption_(std::move(setCaption)), requestFrame_(std::move(requestFrame))
{
    captionTimer_.setSingleShot(true);
    captionTimer_.callOnTimeout([this] { ShowCaption(); });
}

int DeferredTexts::Add(QLabel* label)
{
    // Opaque: a new text repaints the label alone, not the panel under it.
    label->setAutoFillBackground(true);
    // Both texts start as the label's own, so a Set of that same text asks for no frame.
    slots_.push_back({label, label->text(), std::nullopt, label->text(), false});
    return static_cast<int>(slots_.size()) - 1;
}

const QString& DeferredTexts::Text(int slot) const
{
    const Slot& s = slots_[static_cast<size_t>(slot)];
    if (s.source) {
        // The source is formatted once and then dropped, so later reads return the kept text; the
        // members are mutable for this.
        s.text = s.source->Text();
        s.source.reset();
    }
    return s.text;
}

void DeferredTexts::MarkDirty(Slot& s)
{
    if (s.dirty)
        return;  // the frame is asked for already
    s.dirty = true;
    requestFrame_();
}

void DeferredTexts::Set(int slot, const QString& text)
{
    // Reading through Text also uses up a pending source, which would otherwise overwrite the new
    // text at the next read.
    if (Text(slot) == text)
        return;
    Slot& s = slots_[static_cast<size_t>(slot)];
    s.text = text;
    MarkDirty(s);
}

void DeferredTexts::SetLazy(int slot, const LazyText& text)
{
    Slot& s = slots_[static_cast<size_t>(slot)];
    // Only a source not yet formatted is compared; after a read the same reading marks the slot
    // again, and Show then finds the text unchanged.
    if (s.source && *s.source == text)
        return;
    s.source = text;
    MarkDirty(s);
}

void DeferredTexts::SetCaption(const QString& text, bool paced)
{
    caption_ = text;
    // A return to the caption already shown cancels the one waiting, timer included.
    captionDirty_ = !captionShown_ || caption_ != shownCaption_;
    if (!captionDirty_) {
        captionTimer_.stop();
        return;  // the countdown repeats the same caption many times a second
    }
    // With a caption shown at 1000 ms, a paced one at 1100 starts the timer for 150 ms; later ones
    // leave it running, so the newest text goes out at about 1250, or in a frame from 1200 on.
    const qint64 sinceShown = clock_.MonotonicMs() - captionShownMs_;
    if (!paced || !captionShown_ || sinceShown >= kCaptionPaceMs)
        ShowCaption();
    else if (!captionTimer_.isActive())
        captionTimer_.start(static_cast<int>(kCaptionLatestMs - sinceShown));  // unless a frame shows it first
}

void DeferredTexts::ShowCaption()
{
    captionTimer_.stop();
    if (!captionDirty_)
        return;
    captionDirty_ = false;
    captionShown_ = true;
    shownCaption_ = caption_;
    captionShownMs_ = clock_.MonotonicMs();
    setCaption_(caption_);
}

void DeferredTexts::Show()
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!s.dirty)
            continue;
        s.dirty = false;
        const QString& text = Text(static_cast<int>(i));
        // A text that changed and changed back since the last frame leaves the label alone.
        if (text != s.shown) {
            s.shown = text;
            s.label->setText(text);
        }
    }
    if (captionDirty_ && (!captionShown_ || clock_.MonotonicMs() - captionShownMs_ >= kCaptionPaceMs))
        ShowCaption();
}

}  // namespace rm9::app
