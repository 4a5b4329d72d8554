#pragma once

#include "common/Clock.h"
#include "common/Prompts.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace rm9::link {

// The error boxes of the frame decoder ("Error CRC", "Неизвестная команда",
// "Короткий кадр измерения"), shown so that a noisy line never locks the
// user out.
//
// The first bad frame of a spell shows its box as it always did. While a box
// is open, and for kQuietMs after it closes, further bad frames of any of
// these kinds show no box: they are counted. A line that keeps failing thus
// shows one box at a time, never a queue, and leaves the user at least
// kQuietMs to press "Откл" or close the window after each one. The quiet time
// is shared by the kinds: noise that alternates between them would otherwise
// raise box after box. Every bad frame is counted, shown or not; the counts
// hold a few numbers however long a spell lasts.
class FrameErrorNotices {
public:
    enum class Kind { BadCheck, UnknownCommand, ShortMeasurement };
    static constexpr int kKinds = 3;
    static constexpr qint64 kQuietMs = 2000;

    FrameErrorNotices(Prompts& prompts, const Clock& clock);

    // One more bad frame of `kind`: its box, unless one is open or the last
    // closed less than kQuietMs ago.
    void Report(Kind kind);

    // Bad frames of `kind` since the last ResetCounts, shown or not.
    qint64 Count(Kind kind) const { return counts_[Index(kind)]; }
    // Of those, the ones that showed no box.
    qint64 Unshown(Kind kind) const { return unshown_[Index(kind)]; }
    // Counted anew from here (a new connection); a quiet time goes on.
    void ResetCounts();

    // The box text of `kind`, as the user knows it.
    static QString BoxText(Kind kind);
    // The counts for the user: "С подключения:", then one kind a line
    // ("Error CRC: 12").
    QString CountsText() const;

private:
    static int Index(Kind kind) { return static_cast<int>(kind); }
    bool Quiet() const;

    Prompts& prompts_;
    const Clock& clock_;
    std::array<qint64, kKinds> counts_{};
    std::array<qint64, kKinds> unshown_{};
    bool boxOpen_ = false;
    bool closedOnce_ = false;
    qint64 closedAtMs_ = 0;
};

}  // namespace rm9::link
