// The binary graph-file reader on any bytes, then the writers on what it
// read: a file that is read is saved back byte for byte (its counted part), its text file has
// one line a point in the number text form, and loading it into a channel
// sorts the points stably by X. Run with -malloc_limit_mb so that no
// allocation may follow a count the file does not hold.

#include "FuzzSupport.h"
#include "channels/ChannelPanel.h"
#include "common/NumberBytes.h"
#include "common/NumberText.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFiles.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace rm9;

namespace {

void CheckNumberText(double value, int decimals, QChar separator)
{
    QByteArray fast;
    AppendFixedText(fast, value, decimals, separator);
    RM9_FUZZ_CHECK(fast == FixedText(value, 10, decimals, separator).toLatin1());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::ScratchPath(QStringLiteral("graph.g02"));
    fuzz::PutFile(path, bytes);

    // A count of zero or less holds no points; bytes after the counted pairs
    // are not part of the graph.
    const qint64 count = size >= 4 ? std::max<qint32>(qFromLittleEndian<qint32>(data), 0) : 0;
    const bool wholeFile = size >= 4 && qint64(size) >= 4 + 16 * count;

    files::GraphFileRead read = files::ReadBinaryGraphFile(path);
    if (read.outcome != files::ReadOutcome::Ok) {
        RM9_FUZZ_CHECK(read.points.empty());
        RM9_FUZZ_CHECK(!wholeFile);  // a file that holds its counted points is read
        return 0;
    }
    RM9_FUZZ_CHECK(wholeFile);
    RM9_FUZZ_CHECK(qint64(read.points.size()) == count);

    channels::VectorSeries series;
    series.ReplaceSorted(read.points);  // file order
    // Saved back: the counted part byte for byte (an empty graph as a zero count).
    RM9_FUZZ_CHECK(files::BinaryGraphBytes(series)
                   == (count > 0 ? bytes.left(4 + 16 * count) : QByteArray(4, '\0')));
    for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
        RM9_FUZZ_CHECK(files::TextGraphBytes(series, separator).count("\r\n") == count);
        for (const channels::Point& p : read.points) {
            CheckNumberText(p.x, 2, separator);
            CheckNumberText(p.y, 3, separator);
        }
    }

    channels::MemoryChannelPanel panel;
    fuzz::RecordingPrompts prompts;
    files::GraphFiles graphFiles(panel, prompts, QLatin1Char('.'));
    graphFiles.LoadFile(path);
    RM9_FUZZ_CHECK(panel.IsMarked(2));
    const channels::Series& loaded = panel.SeriesOf(2);
    RM9_FUZZ_CHECK(loaded.Count() == count);
    for (qsizetype i = 1; i < loaded.Count(); ++i) {
        const double a = loaded.X(i - 1), b = loaded.X(i);
        RM9_FUZZ_CHECK(std::isnan(a) ? std::isnan(b) : (std::isnan(b) || a <= b));
    }
    (void)files::CombinedTextBytes(panel, QLatin1Char(','));
    return 0;
}
