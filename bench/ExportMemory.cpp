// Time and peak resident memory of the spreadsheet export for a long run:
// eight channels held in PointStores as the chart holds them, written as CSV
// or XLSX. Prints one line of figures (Linux: the peak is the kernel's VmHWM,
// reset through /proc/self/clear_refs before the export).
//
//   bench_export_memory csv <folder> [points per channel, 7800000] [shared]
//   bench_export_memory xlsx <folder> [points per channel, 1000000] [shared]
// The channels' points come at times of their own (as the instrument sends
// one channel a frame): one row per point. With "shared" all eight channels
// have points at the same times: one row per time, eight values in it.
#include "channels/PointStore.h"
#include "export/ChannelRows.h"
#include "export/CsvExport.h"
#include "export/XlsxExport.h"
#include "support/StoreSeries.h"

#include "LongRunChannel.h"
#include "ProcessFigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>

namespace {

using namespace rm9;

using bench::PeakResidentBytes;
using bench::ResetPeak;

double Mb(double bytes) { return bytes / 1e6; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args[1] != "csv" && args[1] != "xlsx")) {
        std::fprintf(stderr, "usage: bench_export_memory csv|xlsx <folder> [points per channel]\n");
        return 2;
    }
    const bool csv = args[1] == "csv";
    const qsizetype count = args.size() > 3 ? args[3].toLongLong() : (csv ? 7800000 : 1000000);
    const bool shared = args.size() > 4 && args[4] == "shared";
    std::array<testing_support::StoreSeries, 8> series;
    std::vector<dataexport::ChannelColumn> columns;
    for (int k = 1; k <= 8; ++k) {
        // Each channel a little apart unless shared: rows then hold one channel's
        // point each, the worst case for the rows.
        bench::FillLongRunChannel(series[size_t(k - 1)], count, unsigned(k), shared ? 0.0 : k * 0.001);
        columns.push_back({k, QStringLiteral("К%1").arg(k), QStringLiteral("мВ"), &series[size_t(k - 1)], true});
    }
    const QDateTime origin = QDateTime::currentDateTime();
    const dataexport::ExportInfo info =
        dataexport::ChannelExportInfo(columns, origin, "COM1", "9600", QDateTime::currentDateTime());
    dataexport::ChannelRows rows(std::move(columns), origin);
    const QString path = QDir(args[2]).filePath(csv ? "run.csv" : "run.xlsx");
    channels::ReturnFreedMemory();
    const double before = bench::ResidentBytes();
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    int steps = 0;
    // The XLSX's rows are done when its progress reaches 0.8, its packing
    // when it reaches 0.95 (the copy to the target follows): those times are
    // shown apart.
    double rowsSeconds = -1;
    double packedSeconds = -1;
    const dataexport::ExportProgress progress = [&](double done) {
        ++steps;
        if (!csv && rowsSeconds < 0 && done >= 0.8)
            rowsSeconds = timer.nsecsElapsed() * 1e-9;
        if (!csv && packedSeconds < 0 && done >= 0.95)
            packedSeconds = timer.nsecsElapsed() * 1e-9;
        return true;
    };
    const dataexport::ExportResult result =
        csv ? dataexport::WriteCsv(path, rows, info, dataexport::CsvStyleFor(QLatin1Char(',')), progress)
            : dataexport::WriteXlsx(path, rows, info, progress);
    const double seconds = timer.nsecsElapsed() * 1e-9;
    const double peak = PeakResidentBytes();
    const QByteArray rowsPart = rowsSeconds < 0 ? QByteArray()
                                                : " (rows " + QByteArray::number(rowsSeconds, 'f', 2) + " s, packed at "
                                                      + QByteArray::number(packedSeconds, 'f', 2) + " s)";
    std::printf("%s%s: 8 x %lld points, held %.1f MB resident, peak %.1f MB, growth %.1f MB, %.2f s%s, file %.1f MB, "
                "%d progress calls%s%s\n",
                csv ? "csv" : "xlsx", shared ? " (shared times)" : "", static_cast<long long>(count), Mb(before), Mb(peak), Mb(peak - before),
                seconds, rowsPart.constData(), Mb(double(QFileInfo(path).size())), steps, result.Ok() ? "" : ", FAILED: ",
                result.error.toLocal8Bit().constData());
    return result.Ok() ? 0 : 1;
}
