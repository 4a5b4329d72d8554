/*
 * Takes a window's export command through to a written file. ExportChannels and ExportTable turn
 * their data into a RowSource plus label lines and hand both to ExportToFile, which asks for the
 * path, opens the progress dialog and picks the CSV or XLSX writer. The writer gets a callback
 * into ProgressWindow, where an answer of false cancels. Both commands share the folder of the
 * last successful export.
 */
#include "export/DataExportCommands.h"

#include "channels/ChannelPanel.h"
#include "common/Errors.h"
#include "common/Command.h"
#include "common/Prompts.h"
#include "common/Version.h"
#include "export/CsvExport.h"
#include "export/TableRows.h"
#include "export/XlsxExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProgressDialog>

namespace rm9::dataexport {

namespace {

// Empty until an export succeeds, then kept for the life of the process. The reference lets
// ExportToFile both read and assign it; there is no lock, so callers must stay on one thread.
QString& LastFolder()
{
    static QString folder;
    return folder;
}

QChar DecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

constexpr int kProgressSteps = 1000;

// The progress dialog: shown after a second, its value set at most every
// 50 ms (each setValue of a modal one runs the event loop).
class ProgressWindow {
public:
    explicit ProgressWindow(QWidget* owner)
        : dialog_(QStringLiteral("Экспорт данных..."), QStringLiteral("Отмена"), 0, kProgressSteps, owner)
    {
        dialog_.setObjectName(QStringLiteral("ExportProgress"));
        dialog_.setWindowTitle(QStringLiteral("Экспорт"));
        // No other command (a clearing, another export) runs meanwhile; the
        // measurements and the chart go on.
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(1000);
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Setting the minimum starts Qt's count towards the duration set above.
        dialog_.setValue(0);
        clock_.start();
    }
    bool Step(double done)
    {
        // Calls closer together than 50 ms just repeat the cancel flag, so frequent calls cost
        // little.
        if (clock_.elapsed() < 50)
            return !dialog_.wasCanceled();
        clock_.restart();
        // Stops one short of the maximum, as the writer is still at work: 0.25 gives 250, and 1.0
        // gives 999 rather than 1000.
        dialog_.setValue(qBound(0, static_cast<int>(done * kProgressSteps), kProgressSteps - 1));
        return !dialog_.wasCanceled();
    }

private:
    QProgressDialog dialog_;
    QElapsedTimer clock_;
};

}  // namespace

QString ExportCaption(FileKind kind)
{
    return kind == FileKind::Csv ? QStringLiteral("Данные: CSV (Excel)") : QStringLiteral("Данные: XLSX");
}

bool ExportToFile(FileKind kind, RowSource& rows, const ExportInfo& info, Prompts& prompts, QWidget* owner,
                  const QString& suggestedName)
{
    FileDialogRequest request;
    request.title = QStringLiteral("Экспорт данных");
    const bool csv = kind == FileKind::Csv;
    request.filter = csv ? QStringLiteral("Данные CSV (*.csv)") : QStringLiteral("Книга Excel (*.xlsx)");
    request.defaultSuffix = csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
    const QString name = suggestedName + QLatin1Char('.') + request.defaultSuffix;
    request.initialPath = LastFolder().isEmpty() ? name : QDir(LastFolder()).filePath(name);
    request.confirmOverwrite = true;
    const QString path = prompts.SaveFileName(request);
    if (path.isEmpty())
        return false;
    ProgressWindow progress(owner);
    const ExportProgress step = [&progress](double done) { return progress.Step(done); };
    const ExportResult result = csv ? WriteCsv(path, rows, info, CsvStyleFor(DecimalSeparator()), step)
                                    : WriteXlsx(path, rows, info, step);
    if (!result.error.isEmpty())
        ReportFileError(prompts, result.error);
    if (!result.Ok())
        return false;
    // Remembered only after success, so a failed or cancelled export leaves the next dialog's
    // starting folder as it was.
    LastFolder() = QFileInfo(path).absolutePath();
    return true;
}

bool ExportChannels(FileKind kind, channels::ChannelPanel& channels, const RunContext& run, Prompts& prompts,
                    QWidget* owner)
{
    std::vector<ChannelColumn> columns;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (!channels.IsMarked(k))
            continue;
        const channels::Series& series = channels.SeriesOf(k);
        if (series.Count() == 0) {
            prompts.Error(QStringLiteral("Нет данных в канале ") + channels::ChannelDigits(k));
            continue;
        }
        // The readout is " value unit".
        const QString unit = channels.Readout(k).trimmed().section(QLatin1Char(' '), 1);
        // Channels count from 1 but withoutClock from 0, hence k - 1. The column holds a pointer
        // to the series, not its points, so the series must outlive the export.
        columns.push_back({k, channels.NumberLabel(k), unit, &series, !run.withoutClock[static_cast<size_t>(k - 1)]});
    }
    if (columns.empty())
        return false;
    // Must come before the next line, which moves the columns away.
    const ExportInfo info = ChannelExportInfo(columns, run.origin, run.port, run.speed, QDateTime::currentDateTime());
    ChannelRows rows(std::move(columns), run.origin);
    return ExportToFile(kind, rows, info, prompts, owner, QStringLiteral("Каналы"));
}

bool ExportTable(FileKind kind, const table::MeasurementTable& table, Prompts& prompts, QWidget* owner)
{
    ExportInfo info;
    info.append({QStringLiteral("Программа"), QStringLiteral("RM-9 ") + QLatin1String(kVersion)});
    info.append({QStringLiteral("Дата экспорта"), IsoText(QDateTime::currentDateTime())});
    info.append({QStringLiteral("Содержание"), QStringLiteral("Таблица измерений")});
    // Here the separator serves to read numbers out of the table's texts; ExportToFile fetches it
    // again for writing CSV.
    TableRows rows(table, DecimalSeparator());
    return ExportToFile(kind, rows, info, prompts, owner, QStringLiteral("Таблица"));
}

}  // namespace rm9::dataexport
