/*
 * Counts bad frames by kind and decides which of them open an error box. Report counts the frame,
 * then asks Quiet: while a box is open, or for kQuietMs after it closed, the frame is only added
 * to the unshown ones.
 */
#include "link/FrameErrorNotices.h"

namespace rm9::link {

FrameErrorNotices::FrameErrorNotices(Prompts& prompts, const Clock& clock)
    : prompts_(prompts), clock_(clock)
{
}

bool FrameErrorNotices::Quiet() const
{
    // Until a box has closed, closedAtMs_ means nothing, hence closedOnce_.
    return boxOpen_ || (closedOnce_ && clock_.MonotonicMs() - closedAtMs_ < kQuietMs);
}

void FrameErrorNotices::Report(Kind kind)
{
    const int i = Index(kind);
    ++counts_[i];
    if (Quiet()) {
        ++unshown_[i];
        return;
    }
    // Set before the box opens, since its event loop may bring further reports.
    boxOpen_ = true;
    // The quiet time starts when the box closes, however it closes.
    struct Closed {
        FrameErrorNotices& n;
        ~Closed()
        {
            n.boxOpen_ = false;
            n.closedOnce_ = true;
            n.closedAtMs_ = n.clock_.MonotonicMs();
        }
    } closed{*this};
    prompts_.Error(BoxText(kind));
}

// Leaves an open box and a running quiet time alone.
void FrameErrorNotices::ResetCounts()
{
    counts_.fill(0);
    unshown_.fill(0);
}

QString FrameErrorNotices::BoxText(Kind kind)
{
    switch (kind) {
    case Kind::BadCheck:
        return QStringLiteral("Error CRC");
    case Kind::UnknownCommand:
        return QStringLiteral("Неизвестная команда");
    case Kind::ShortMeasurement:
        break;
    }
    return QStringLiteral("Короткий кадр измерения");
}

QString FrameErrorNotices::CountsText() const
{
    QString text = QStringLiteral("С подключения:");
    for (Kind kind : {Kind::BadCheck, Kind::UnknownCommand, Kind::ShortMeasurement})
        text += QLatin1Char('\n') + BoxText(kind) + QStringLiteral(": ") + QString::number(Count(kind));
    return text;
}

}  // namespace rm9::link
