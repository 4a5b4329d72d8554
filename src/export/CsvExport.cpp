#include "export/CsvExport.h"

#include "common/Errors.h"
#include "export/BlockFormatter.h"
#include "export/ExportText.h"
#include "export/RowBlock.h"

#include <algorithm>
#include <memory>

namespace rm9::dataexport {

namespace {

// Rows are formatted in blocks of about this many bytes of cells (about
// twice as many of text), a few blocks per worker in flight: a few tens of
// megabytes at most, whatever the run's length.
constexpr qsizetype kBlockBytes = 512 * 1024;
constexpr int kBlocksPerWorker = 2;
constexpr int kRowsPerProgress = 4096;
// Room for a row without text cells: a column takes at most a number's or a
// time's characters and the separator.
constexpr qsizetype kColumnRoom = qMax(kMaxNumberChars, kIsoTimeChars) + 1;

// Sets `bytes` to the text of `rows`, each of which takes at most `rowRoom`
// bytes but for its text cells, which make room of their own.
void FormatBlock(const RowBlock& rows, QByteArray& bytes, const CsvStyle& style, qsizetype rowRoom)
{
    bytes.resize(rows.Rows() * rowRoom);
    char* p = bytes.data();
    qsizetype rowsLeft = rows.Rows();
    bool first = true;
    double number = 0.0;
    qint64 ms = 0;
    qint32 offset = 0;
    const QString* text = nullptr;
    for (RowBlock::Reader cells(rows); !cells.AtEnd();) {
        const RowBlock::Tag tag = cells.Next(number, ms, offset, text);
        if (tag == RowBlock::kRowEnd) {
            *p++ = '\r';
            *p++ = '\n';
            first = true;
            --rowsLeft;
            continue;
        }
        if (!first)
            *p++ = style.fieldSeparator;
        first = false;
        switch (tag) {
        case RowBlock::kNumber:
            p = WriteNumberText(p, number, style.decimalSeparator);
            break;
        case RowBlock::kTime:
            p = WriteIsoTimeText(p, ms, offset);
            break;
        case RowBlock::kText: {
            const QByteArray field = CsvField(*text, style.fieldSeparator);
            const qsizetype at = p - bytes.data();
            bytes.resize(at + field.size() + rowsLeft * rowRoom);
            p = std::copy(field.begin(), field.end(), bytes.data() + at);
            break;
        }
        case RowBlock::kEmpty:
        case RowBlock::kRowEnd:
            break;
        }
    }
    bytes.resize(p - bytes.data());
}

// The file's pieces: the header lines, then the rows' blocks as the workers
// format them. Rows are read, and progress asked, on the calling thread.
class CsvPieces {
public:
    CsvPieces(RowSource& rows, const ExportInfo& info, CsvStyle style, ExportProgress progress)
        : rows_(rows), info_(info), style_(style), progress_(std::move(progress)),
          rowRoom_(kColumnRoom * static_cast<qsizetype>(rows.Columns().size()) + 2),
          formatter_(BlockFormatter::WorkerCount(), kBlocksPerWorker * BlockFormatter::WorkerCount() + 1,
                     [this](const RowBlock& block, QByteArray& bytes) { FormatBlock(block, bytes, style_, rowRoom_); })
    {
    }

    bool Next(QByteArray& piece)
    {
        if (!started_) {
            started_ = true;
            Header(piece);
            return true;
        }
        while (rowsLeft_ && formatter_.HasFree())
            FillBlock(formatter_.Free());
        if (formatter_.Take(piece))
            return true;
        piece.resize(0);
        return false;
    }

private:
    void Header(QByteArray& piece) const;

    void FillBlock(RowBlock& block)
    {
        while (block.Bytes() < kBlockBytes) {
            if (!rows_.Next(cells_)) {
                rowsLeft_ = false;
                break;
            }
            block.Add(cells_);
            if (++count_ % kRowsPerProgress == 0 && progress_) {
                if (!progress_(rows_.Done()))
                    throw ExportCancelled();
                rows_.CheckUnchanged();
            }
        }
        if (block.Rows() > 0)
            formatter_.Submit();
    }

    RowSource& rows_;
    const ExportInfo info_;
    const CsvStyle style_;
    const ExportProgress progress_;
    const qsizetype rowRoom_;
    std::vector<Cell> cells_;
    qint64 count_ = 0;
    bool started_ = false;
    bool rowsLeft_ = true;
    BlockFormatter formatter_;  // last: its workers stop first
};

void AppendLine(QByteArray& out, const QStringList& fields, char separator)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += CsvField(fields[i], separator);
    }
    out += "\r\n";
}

void CsvPieces::Header(QByteArray& piece) const
{
    piece.resize(0);
    piece += "\xEF\xBB\xBF";
    for (const auto& [label, value] : info_)
        AppendLine(piece, {label, value}, style_.fieldSeparator);
    piece += "\r\n";
    QStringList headings;
    for (const Column& column : rows_.Columns())
        headings << column.heading;
    AppendLine(piece, headings, style_.fieldSeparator);
}

}  // namespace

CsvStyle CsvStyleFor(QChar decimalSeparator)
{
    return CsvStyle{decimalSeparator, decimalSeparator == QLatin1Char(',') ? ';' : ','};
}

QByteArray CsvField(const QString& text, char fieldSeparator)
{
    QByteArray bytes = text.toUtf8();
    const bool quote = bytes.contains(fieldSeparator) || bytes.contains('"') || bytes.contains('\r')
                       || bytes.contains('\n');
    if (!quote)
        return bytes;
    bytes.replace("\"", "\"\"");
    return '"' + bytes + '"';
}

ByteSource CsvSource(RowSource& rows, const ExportInfo& info, CsvStyle style, ExportProgress progress)
{
    auto pieces = std::make_shared<CsvPieces>(rows, info, style, std::move(progress));
    return [pieces](QByteArray& piece) { return pieces->Next(piece); };
}

ExportResult WriteCsv(const QString& path, RowSource& rows, const ExportInfo& info, CsvStyle style,
                      ExportProgress progress)
{
    ExportResult result;
    try {
        const QString error = WriteWholeFile(path, CsvSource(rows, info, style, std::move(progress)));
        if (!error.isEmpty())
            result.error = IoErrorText(path, error);
    } catch (const ExportCancelled&) {
        result.cancelled = true;
    } catch (const CommandError& e) {
        result.error = e.Text();
    }
    return result;
}

}  // namespace rm9::dataexport
