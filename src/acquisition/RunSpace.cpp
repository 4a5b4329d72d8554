/*
 * Estimates the bytes a recording run has yet to write and warns when a volume cannot take them.
 * RunSpaceWatch takes fresh figures at each check, RunSpaceNeeds turns them into bytes per folder,
 * FindShortages adds these up per volume against the probed free space, and ShortageText words the
 * result. Follow starts and stops the timer that paces the checks.
 */
#include "acquisition/RunSpace.h"

#include <QDir>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>

namespace rm9::acquisition {
namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr int kFrameBytes = 14;
constexpr int kBitsPerByte = 11;

// Characters of the X text: its whole digits, the separator and 2 decimals.
int TextXWidth(double largestX)
{
    const double whole = std::floor(largestX + 0.005);  // 9.999 is written "10.00"
    // Written as a negation so that NaN ends here too, besides values below 1.
    if (!(whole >= 1.0))
        return 4;  // "0.00"
    if (whole >= 1e10)
        return kWidestTextY;  // the exponent form
    int digits = 1;
    // Counts the whole digits: 1234 passes 10, 100 and 1000, which makes 4 digits and a width of
    // 7.
    for (double tens = 10; tens <= whole; tens *= 10)
        ++digits;
    return digits + 3;
}

QString Megabytes(qint64 bytes, bool roundUp)
{
    // Needs round up and free space rounds down, so a shortage of a single byte still shows a
    // larger need than what is free.
    const qint64 whole = roundUp ? (bytes + kMiB - 1) / kMiB : bytes / kMiB;
    return QString::number(whole);
}

}  // namespace

double LineFramesPerSecond(int baudRate)
{
    return baudRate > 0 ? double(baudRate) / (kBitsPerByte * kFrameBytes) : 0.0;
}

qint64 BinaryGraphFileBytes(qint64 points)
{
    return 4 + 16 * points;
}

qint64 TextGraphFileBytes(qint64 points, double largestX)
{
    // X, TAB, blank, Y, CR, LF.
    return points * (TextXWidth(largestX) + 2 + kWidestTextY + 2);
}

std::vector<SpaceNeed> RunSpaceNeeds(const RunSpaceFigures& f)
{
    std::vector<SpaceNeed> needs;
    const double rest = std::max(0.0, f.remainingSeconds) * std::max(0.0, f.pointsPerSecond);
    // A run past its length needs no more points, and a part of a point counts as a whole: 60 s at
    // 62.34 points a second give 3741.
    const auto comingPoints = static_cast<qint64>(std::ceil(rest));
    if (!f.journalFolder.isEmpty())
        needs.push_back({f.journalFolder, comingPoints * kJournalBytesPerPoint});
    if (!f.graphFolder.isEmpty() && f.markedChannels > 0) {
        // Every point of the marked channels at the run's end goes into a
        // binary and a text file of its channel; how the coming points spread
        // over the channels does not change the sum.
        const qint64 points = f.heldPoints + comingPoints;
        // The 4-byte count occurs once per channel, the points once in all: 3 channels with 1000
        // points together and a largest X of 999.5 give 12 + 16000 + 25000 = 41012 bytes.
        const qint64 bytes = f.markedChannels * BinaryGraphFileBytes(0) + (BinaryGraphFileBytes(points) - 4)
            + TextGraphFileBytes(points, f.largestX);
        needs.push_back({f.graphFolder, bytes});
    }
    return needs;
}

VolumeSpace SystemFreeSpace(const QString& folder)
{
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return {};
    return {storage.rootPath() + QLatin1Char('|') + QString::fromUtf8(storage.device()), storage.bytesAvailable()};
}

std::vector<SpaceShortage> FindShortages(const std::vector<SpaceNeed>& needs, const FreeSpaceProbe& probe)
{
    struct Volume {
        QString id;
        SpaceShortage figures;
    };
    std::vector<Volume> volumes;
    for (const SpaceNeed& need : needs) {
        const VolumeSpace space = probe(need.folder);
        if (space.freeBytes < 0)
            continue;
        auto it = std::find_if(volumes.begin(), volumes.end(), [&](const Volume& v) { return v.id == space.volume; });
        if (it == volumes.end()) {
            // The free space comes from the first probe of a volume; later folders on it add only
            // their need, so 30 and 80 MB against 100 MB free are a shortage though each fits
            // alone.
            volumes.push_back({space.volume, {{}, 0, space.freeBytes}});
            // push_back may move the elements, so the iterator is taken anew.
            it = volumes.end() - 1;
        }
        const QString shown = QDir::toNativeSeparators(need.folder);
        if (!it->figures.folders.contains(shown))
            it->figures.folders << shown;
        it->figures.neededBytes += need.bytes;
    }
    std::vector<SpaceShortage> shortages;
    for (const Volume& v : volumes) {
        if (v.figures.neededBytes > v.figures.freeBytes)
            shortages.push_back(v.figures);
    }
    return shortages;
}

QString ShortageText(const std::vector<SpaceShortage>& shortages)
{
    QString text = QStringLiteral("Места на диске может не хватить до конца записи:");
    for (const SpaceShortage& s : shortages) {
        text += QStringLiteral("\n%1: нужно до %2 МБ, свободно %3 МБ.")
                    .arg(s.folders.join(QStringLiteral(", ")), Megabytes(s.neededBytes, true),
                         Megabytes(s.freeBytes, false));
    }
    text += QStringLiteral("\nЗапись продолжается. Освободите место на диске или остановите запись раньше.");
    return text;
}

RunSpaceWatch::RunSpaceWatch(IntervalTimer& timer, FreeSpaceProbe probe, std::function<RunSpaceFigures()> figures,
                             std::function<void(const QString&)> warn)
    : timer_(timer), probe_(std::move(probe)), figures_(std::move(figures)), warn_(std::move(warn))
{
}

void RunSpaceWatch::Follow(bool recording)
{
    if (recording == recording_)
        return;
    recording_ = recording;
    if (!recording) {
        timer_.Stop();
        return;
    }
    warned_ = false;
    // Started before the check, because a check that warns stops the timer again.
    timer_.Start(kCheckMs);
    Check();
}

void RunSpaceWatch::Check()
{
    if (!recording_ || warned_) {
        timer_.Stop();
        return;
    }
    const std::vector<SpaceShortage> shortages = FindShortages(RunSpaceNeeds(figures_()), probe_);
    if (shortages.empty())
        return;
    // The flag is set and the timer stopped before the call, so a Check that runs inside `warn_`
    // cannot warn a second time.
    warned_ = true;  // once per run
    timer_.Stop();
    warn_(ShortageText(shortages));
}

}  // namespace rm9::acquisition
