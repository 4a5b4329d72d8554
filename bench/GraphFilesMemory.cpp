// Peak resident memory and time of "Запись" and of loading graph files for
// eight channels of a long run, the channels held in PointStores as the
// chart holds them. Prints one line of figures per command (Linux: the peak
// is the kernel's VmHWM, reset through /proc/self/clear_refs before each).
//
//   bench_files_memory write <folder> [points per channel, 7800000]
//   bench_files_memory load <folder>
//   bench_files_memory shuffled <folder> [points, 7800000]   (writes and loads
//     shuffled.g01, a file whose points the load must sort)
#include "channels/ChannelPanel.h"
#include "channels/PointStore.h"
#include "common/Prompts.h"
#include "common/SaveFile.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFiles.h"
#include "support/StoreSeries.h"

#include "LongRunChannel.h"
#include "ProcessFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

using namespace rm9;
using testing_support::StorePanel;

// Answers the save dialog with one name and cancels nothing else.
class NamePrompts final : public Prompts {
public:
    explicit NamePrompts(QString name) : name_(std::move(name)) {}
    void Error(const QString& text) override { Show("error", text); }
    void Information(const QString& text) override { Show("information", text); }
    void ApplicationError(const QString& text) override { Show("application error", text); }
    // Every save request gets the same fixed name at once, so a command that asks where to save
    // can run unattended.
    QString SaveFileName(const FileDialogRequest&) override { return name_; }
    // An empty name is how Qt's file dialogs report a cancel. The load commands here hand their
    // paths straight to LoadFile instead.
    QString OpenFileName(const FileDialogRequest&) override { return QString(); }
    int boxes = 0;

private:
    // All three kinds of box end up here. The text goes to standard error, so that standard output
    // keeps only the line of figures, and the count decides the exit status of each command.
    void Show(const char* kind, const QString& text)
    {
        ++boxes;
        std::fprintf(stderr, "%s: %s\n", kind, text.toLocal8Bit().constData());
    }
    QString name_;
};

using bench::PeakResidentBytes;
using bench::ResetPeak;

// Decimal megabytes, not MiB: 7,800,000 points of 16 bytes print as 124.8 MB.
double Mb(double bytes) { return bytes / 1e6; }

int Write(const QString& folder, qsizetype count)
{
    StorePanel panel;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        bench::FillLongRunChannel(panel.SeriesOf(k), count, unsigned(k));
        panel.SetMarked(k, true);
    }
    // Load builds its paths from the same base name "run", so the two must change together.
    NamePrompts prompts(QDir(folder).filePath(QStringLiteral("run")));
    files::GraphFiles files(panel, prompts, QLatin1Char(','));
    // Memory freed while the channels were filled is given back before the baseline is read.
    // Otherwise the export could reuse those pages and its growth would look smaller than it is.
    channels::ReturnFreedMemory();
    const double before = bench::ResidentBytes();
    // Filling the channels may have set a higher peak than the save does, so the peak is reset
    // after the baseline and just before the timed call.
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    files.SaveCommand();
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const double peak = PeakResidentBytes();
    std::printf("write: %lld points, held %.1f MB resident, peak %.1f MB, growth %.1f MB, %.2f s, %d boxes\n",
                static_cast<long long>(count) * channels::kChannelCount, Mb(before), Mb(peak), Mb(peak - before),
                seconds, prompts.boxes);
    // Any box counts as a failure, an information box included.
    return prompts.boxes == 0 ? 0 : 1;
}

// Each file's peak growth over what was resident before it, against its
// points' own size (16 bytes a point); the worst file and the whole load.
int Load(const QString& folder)
{
    StorePanel panel;
    NamePrompts prompts(QString{});
    files::GraphFiles files(panel, prompts, QLatin1Char(','));
    // Baseline for the "held after" figure of the whole load; the growth of a single file is
    // measured from its own baseline inside the loop.
    const double start = bench::ResidentBytes();
    double worst = 0;
    double worstGrowth = 0;
    double seconds = 0;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        // The channels loaded so far stay in the panel, so the baseline is read anew for each
        // file; with the first one kept, later files would be charged for earlier points.
        const double before = bench::ResidentBytes();
        ResetPeak();
        QElapsedTimer timer;
        timer.start();
        files.LoadFile(QDir(folder).filePath(QStringLiteral("run.g") + channels::ChannelDigits(k)));
        seconds += timer.nsecsElapsed() * 1e-9;
        const double growth = PeakResidentBytes() - before;
        const double own = 16.0 * double(panel.SeriesOf(k).Count());
        // A channel left without points is skipped, which also avoids a division by zero. For
        // 7,800,000 points own is 124.8 MB, so a growth of 187.2 MB gives a ratio of 1.5.
        if (own > 0 && growth / own > worst) {
            worst = growth / own;
            worstGrowth = growth;
        }
    }
    qsizetype points = 0;
    for (int k = 1; k <= channels::kChannelCount; ++k)
        points += panel.SeriesOf(k).Count();
    std::printf("load: %lld points (%.1f MB of X, Y) in %.2f s; a file's peak growth at worst %.1f MB = %.3f x its "
                "points; held after %.1f MB; %d boxes\n",
                static_cast<long long>(points), Mb(16.0 * double(points)), seconds, Mb(worstGrowth), worst,
                Mb(bench::ResidentBytes() - start), prompts.boxes);
    return prompts.boxes == 0 ? 0 : 1;
}

// Writes its own input, loads it into an empty panel and deletes it again, so it needs no earlier
// write command.
int LoadShuffled(const QString& folder, qsizetype count)
{
    const QString path = QDir(folder).filePath(QStringLiteral("shuffled.g01"));
    {
        // The inner block destroys the points and the series once the file is written; still
        // alive, they would be part of the baseline below.
        std::vector<channels::Point> points(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            points[size_t(i)] = {double(i) * 0.01, std::sin(double(i) * 1e-4)};
        // The fixed seed gives the same order on every run with the same standard library, which
        // keeps figures comparable.
        std::shuffle(points.begin(), points.end(), std::mt19937(3));
        channels::VectorSeries fileOrder;
        fileOrder.ReplaceSorted(std::move(points));
        // A non-empty result means the write failed; the command then ends with status 1 and
        // prints no figures.
        if (!WriteWholeFile(path, files::BinaryGraphSource(fileOrder)).isEmpty())
            return 1;
    }
    channels::ReturnFreedMemory();
    StorePanel panel;
    NamePrompts prompts(QString{});
    files::GraphFiles files(panel, prompts, QLatin1Char(','));
    const double before = bench::ResidentBytes();
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    files.LoadFile(path);
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const double growth = PeakResidentBytes() - before;
    // The points are looked up in channel 1, matching the .g01 ending of the file.
    const double own = 16.0 * double(panel.SeriesOf(1).Count());
    std::printf("shuffled load: %lld points in %.2f s; peak growth %.1f MB = %.3f x its points; %d boxes\n",
                static_cast<long long>(panel.SeriesOf(1).Count()), seconds, Mb(growth), growth / own, prompts.boxes);
    QFile::remove(path);
    return prompts.boxes == 0 ? 0 : 1;
}

}  // namespace

// Status 0 means no box appeared, 1 a failed run and 2 wrong arguments. The load command takes
// exactly one folder, so an extra argument leads to the usage text.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("write"))
        return Write(args[2], args.size() > 3 ? args[3].toLongLong() : 7'800'000);
    if (args.size() == 3 && args[1] == QLatin1String("load"))
        return Load(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("shuffled"))
        return LoadShuffled(args[2], args.size() > 3 ? args[3].toLongLong() : 7'800'000);
    std::fprintf(stderr, "usage: %s write <folder> [points per channel] | load <folder> | shuffled <folder> [points]\n",
                 argv[0]);
    return 2;
}
