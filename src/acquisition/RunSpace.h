#pragma once

// Whether the rest of a recording run fits on the disks it writes to: the
// bytes the crash journal and the armed automatic save still need, the free
// space of their volumes, and the one warning a run gets when they will not fit.

#include "acquisition/IntervalTimer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace rm9::acquisition {

// The instrument's measurement frames a second at `baudRate`: 14 bytes of 11
// bits each (start, 8 data, 2 stop). At most that many points a second reach
// the marked channels (62.3 at 9600 baud).
double LineFramesPerSecond(int baudRate);

// The journal's record of one point at the line rate.
inline constexpr qint64 kJournalBytesPerPoint = 6;
// The widest Y of a text graph file: 10 significant digits, 3 decimals, sign
// and separator, or the exponent form of larger values.
inline constexpr int kWidestTextY = 15;

// The binary graph file of `points` points: the count, then 16 bytes a point.
qint64 BinaryGraphFileBytes(qint64 points);
// The text graph file at most: one line a point, "X<TAB><blank>Y<CR><LF>", X
// with 2 decimals and never above `largestX`, Y at its widest.
qint64 TextGraphFileBytes(qint64 points, double largestX);

// What a run still writes, from where it stands now.
struct RunSpaceFigures {
    double remainingSeconds = 0;  // run length minus the time since the clearing
    double pointsPerSecond = 0;   // the line rate: every frame may become a point
    double largestX = 0;          // the X of the last point at most
    QString journalFolder;        // empty: no journal is kept
    QString graphFolder;          // empty: no automatic save is armed
    int markedChannels = 0;       // their graph files are written at the run's end
    qint64 heldPoints = 0;        // the points the marked channels hold now
};

struct SpaceNeed {
    QString folder;
    qint64 bytes = 0;
};

// The journal's rest (remaining points × 6 B) and the armed files at the
// run's end (binary and text file of each marked channel, with every point it
// holds by then); the combined .all is not written by the automatic save.
std::vector<SpaceNeed> RunSpaceNeeds(const RunSpaceFigures& figures);

// The free space of a folder's volume; `volume` tells volumes apart.
struct VolumeSpace {
    QString volume;
    qint64 freeBytes = -1;  // below 0: not known
};
using FreeSpaceProbe = std::function<VolumeSpace(const QString& folder)>;
// QStorageInfo's bytes available to this user.
VolumeSpace SystemFreeSpace(const QString& folder);

struct SpaceShortage {
    QStringList folders;  // on one volume
    qint64 neededBytes = 0;
    qint64 freeBytes = 0;
};

// Needs on one volume add up; a volume whose space is not known is passed over.
std::vector<SpaceShortage> FindShortages(const std::vector<SpaceNeed>& needs, const FreeSpaceProbe& probe);

// The warning: needed and free megabytes of each short volume, and where.
QString ShortageText(const std::vector<SpaceShortage>& shortages);

// Checks a run when it starts and then every minute while it records, and
// warns once per run. `warn` must not hold the data up (the program shows its
// box from a turn of the event loop of its own).
class RunSpaceWatch {
public:
    static constexpr int kCheckMs = 60 * 1000;

    RunSpaceWatch(IntervalTimer& timer, FreeSpaceProbe probe, std::function<RunSpaceFigures()> figures,
                  std::function<void(const QString&)> warn);

    // The recording state, after each change: a new run is checked at once.
    void Follow(bool recording);
    // The minute timer's expiry.
    void Check();
    bool Warned() const { return warned_; }

private:
    IntervalTimer& timer_;
    FreeSpaceProbe probe_;
    std::function<RunSpaceFigures()> figures_;
    std::function<void(const QString&)> warn_;
    bool recording_ = false;
    bool warned_ = false;
};

}  // namespace rm9::acquisition
