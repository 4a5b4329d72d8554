#include "export/XlsxExport.h"

#include "common/Errors.h"
#include "common/SaveFile.h"
#include "export/ExportText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include <xlsxwriter.h>

namespace rm9::dataexport {

namespace {

constexpr int kRowsPerProgress = 4096;
constexpr qsizetype kPieceBytes = 1 << 20;

// Thrown inside the workbook's making; carries libxlsxwriter's own words.
struct WorkbookFailure {
    lxw_error error;
    int systemError = 0;  // errno where the library failed
};

void Check(lxw_error error)
{
    if (error != LXW_NO_ERROR)
        throw WorkbookFailure{error, errno};
}

// The parts of the progress: the rows, then packing the file (the library
// compresses every sheet when the workbook is closed), then the copy.
constexpr double kRowsPart = 0.8;
constexpr double kPackedPart = 0.95;

// One workbook being made; a workbook not closed (cancelled, failed) is
// freed with its sheets' temporary files closed.
class Workbook {
public:
    Workbook(const QString& file, const QString& tempFolder)
    {
        const QByteArray folder = QFile::encodeName(tempFolder);
        tempFolder_ = folder;
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = tempFolder_.data();
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(file.toUtf8().constData(), &options);
        if (!book_)
            throw WorkbookFailure{LXW_ERROR_MEMORY_MALLOC_FAILED};
        bold_ = workbook_add_format(book_);
        format_set_bold(bold_);
        dateTime_ = workbook_add_format(book_);
        format_set_num_format(dateTime_, "yyyy-mm-dd hh:mm:ss.000");
    }
    ~Workbook()
    {
        if (!book_)
            return;
        for (lxw_worksheet* sheet : sheets_) {
            if (sheet->optimize_tmpfile)
                fclose(sheet->optimize_tmpfile);
            sheet->optimize_tmpfile = nullptr;
            sheet->file = nullptr;
        }
        lxw_workbook_free(book_);
    }
    lxw_worksheet* AddSheet(const QString& name)
    {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name.toUtf8().constData());
        if (!sheet)
            throw WorkbookFailure{LXW_ERROR_MEMORY_MALLOC_FAILED};
        // The sheet's rows go to its temporary file: in large writes rather
        // than the C library's default of a few kilobytes.
        if (sheet->optimize_tmpfile)
            std::setvbuf(sheet->optimize_tmpfile, nullptr, _IOFBF, 1 << 20);
        sheets_.push_back(sheet);
        return sheet;
    }
    // Closing packs the file, which takes a good part of a long export: it
    // runs on a thread of its own (it reads only the library's own files),
    // so that the progress dialog, and the event loop in it, go on meanwhile.
    // A cancel there takes effect once the packing is done.
    void Close(const ExportProgress& progress)
    {
        lxw_workbook* book = book_;
        book_ = nullptr;
        std::atomic<bool> finished{false};
        lxw_error error = LXW_NO_ERROR;
        int systemError = 0;
        std::thread closer([&] {
            errno = 0;
            error = workbook_close(book);
            systemError = errno;
            finished = true;
        });
        bool cancelled = false;
        while (progress && !finished) {
            cancelled = cancelled || !progress(kRowsPart);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        closer.join();
        if (cancelled)
            throw ExportCancelled();
        if (error != LXW_NO_ERROR)
            throw WorkbookFailure{error, systemError};
    }
    lxw_format* Bold() const { return bold_; }
    lxw_format* DateTime() const { return dateTime_; }

private:
    lxw_format* bold_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    QByteArray tempFolder_;
    lxw_workbook* book_ = nullptr;
    std::vector<lxw_worksheet*> sheets_;
};

void WriteText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const QString& text, lxw_format* format = nullptr)
{
    Check(worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format));
}

void WriteNumber(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value)
{
    // The library cannot print a value that is not finite: its text goes in.
    if (std::isfinite(value))
        Check(worksheet_write_number(sheet, row, col, value, nullptr));
    else
        Check(worksheet_write_string(sheet, row, col, NumberText(value, QLatin1Char('.')).constData(), nullptr));
}

// The data sheets: headings on the first row of each, then rows until the
// sheet is full.
class DataSheets {
public:
    DataSheets(Workbook& book, std::vector<Column> columns, qint64 sheetRows)
        : book_(book), columns_(std::move(columns)), sheetRows_(sheetRows)
    {
    }
    void Add(const std::vector<Cell>& cells)
    {
        if (!sheet_ || row_ >= sheetRows_)
            StartSheet();
        lxw_col_t col = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            const auto r = static_cast<lxw_row_t>(row_);
            if (cell.kind == Cell::Kind::Number)
                WriteNumber(sheet_, r, col, cell.number);
            else if (cell.kind == Cell::Kind::Text)
                WriteText(sheet_, r, col, cell.text);
            else if (cell.kind == Cell::Kind::Time) {
                char iso[kIsoTimeChars + 1];
                *WriteIsoTimeText(iso, cell.msecsSinceEpoch, cell.offsetSeconds) = '\0';
                Check(worksheet_write_string(sheet_, r, col, iso, nullptr));
                Check(worksheet_write_number(sheet_, r, col + 1,
                                             SpreadsheetDateTime(cell.msecsSinceEpoch, cell.offsetSeconds),
                                             book_.DateTime()));
            }
            col += static_cast<lxw_col_t>(columns_[i].time ? 2 : 1);
        }
        ++row_;
    }
    void Finish()
    {
        if (!sheet_)
            StartSheet();  // the headings at least
    }

private:
    void StartSheet()
    {
        if (sheet_)
            PackRows();
        sheet_ = book_.AddSheet(DataSheetName(++sheets_));
        row_ = 0;
        lxw_col_t col = 0;
        for (const Column& column : columns_) {
            WriteText(sheet_, 0, col, column.heading, book_.Bold());
            if (column.time) {
                worksheet_set_column(sheet_, col, col, 30, nullptr);
                worksheet_set_column(sheet_, col + 1, col + 1, 24, nullptr);
                WriteText(sheet_, 0, ++col, QStringLiteral("Дата и время"), book_.Bold());
            } else {
                worksheet_set_column(sheet_, col, col, 20, nullptr);
            }
            ++col;
        }
        row_ = 1;
    }

    // A full sheet's rows are deflated in the background (our build of the
    // library, scripts/xlsxwriter.sh) while the next sheet is written, so
    // that the close has only the last sheet to pack. One sheet at a time:
    // the one before is waited for.
    void PackRows()
    {
        if (packing_)
            Check(worksheet_pack_rows_wait(packing_));
        packing_ = sheet_;
        Check(worksheet_pack_rows(packing_));
    }

    Workbook& book_;
    std::vector<Column> columns_;
    qint64 sheetRows_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_worksheet* packing_ = nullptr;
    int sheets_ = 0;
    qint64 row_ = 0;
};

void WriteInfoSheet(Workbook& book, const ExportInfo& info)
{
    lxw_worksheet* sheet = book.AddSheet(QStringLiteral("Сведения"));
    worksheet_set_column(sheet, 0, 0, 28, nullptr);
    worksheet_set_column(sheet, 1, 1, 60, nullptr);
    for (qsizetype i = 0; i < info.size(); ++i) {
        WriteText(sheet, static_cast<lxw_row_t>(i), 0, info[i].first, book.Bold());
        WriteText(sheet, static_cast<lxw_row_t>(i), 1, info[i].second);
    }
}

// Makes the workbook in `file`; throws ExportCancelled, WorkbookFailure or
// CommandError (from the rows).
void MakeWorkbook(const QString& file, const QString& tempFolder, RowSource& rows, const ExportInfo& info,
                  const ExportProgress& progress, const XlsxOptions& options)
{
    Workbook book(file, tempFolder);
    DataSheets sheets(book, rows.Columns(), qMax<qint64>(2, options.sheetRows));
    std::vector<Cell> cells;
    for (qint64 n = 1; rows.Next(cells); ++n) {
        sheets.Add(cells);
        if (n % kRowsPerProgress == 0 && progress) {
            if (!progress(rows.Done() * kRowsPart))
                throw ExportCancelled();
            rows.CheckUnchanged();
        }
    }
    sheets.Finish();
    WriteInfoSheet(book, info);
    book.Close(progress);
}

QString FailureText(const WorkbookFailure& failure)
{
    // A file the library could not make: the system's words where it left them.
    if ((failure.error == LXW_ERROR_CREATING_XLSX_FILE || failure.error == LXW_ERROR_CREATING_TMPFILE)
        && failure.systemError != 0)
        return qt_error_string(failure.systemError);
    return QString::fromUtf8(lxw_strerror(failure.error));
}

}  // namespace

QString DataSheetName(int n)
{
    return n <= 1 ? QStringLiteral("Данные") : QStringLiteral("Данные %1").arg(n);
}

ExportResult WriteXlsx(const QString& path, RowSource& rows, const ExportInfo& info, ExportProgress progress,
                       XlsxOptions options)
{
    ExportResult result;
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/rm9-xlsx-XXXXXX"));
    if (!temp.isValid()) {
        result.error = IoErrorText(QDir::toNativeSeparators(QDir::tempPath()), temp.errorString());
        return result;
    }
    const QString made = temp.filePath(QStringLiteral("export.xlsx"));
    // The workbook is made once the target was found writable (the source's
    // first call), then its bytes go to the target as they are read.
    auto file = std::make_shared<QFile>(made);
    const ByteSource source = [&, file](QByteArray& piece) {
        if (!file->isOpen()) {
            MakeWorkbook(made, temp.path(), rows, info, progress, options);
            if (!file->open(QIODevice::ReadOnly))
                throw IoError(IoErrorText(QDir::toNativeSeparators(made), file->errorString()));
        }
        piece.resize(kPieceBytes);
        const qint64 n = file->read(piece.data(), kPieceBytes);
        if (n < 0)
            throw IoError(IoErrorText(QDir::toNativeSeparators(made), file->errorString()));
        piece.resize(n);
        if (progress && !progress(kPackedPart))
            throw ExportCancelled();
        return n > 0;
    };
    try {
        const QString error = WriteWholeFile(path, source);
        if (!error.isEmpty())
            result.error = IoErrorText(path, error);
    } catch (const ExportCancelled&) {
        result.cancelled = true;
    } catch (const WorkbookFailure& failure) {
        result.error = IoErrorText(QDir::toNativeSeparators(made), FailureText(failure));
    } catch (const CommandError& e) {
        result.error = e.Text();
    }
    file->close();
    return result;
}

}  // namespace rm9::dataexport
