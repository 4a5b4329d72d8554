#include "export/CsvExport.h"

#include "common/Errors.h"
#include "export/ExportText.h"

#include <algorithm>
#include <memory>

namespace rm9::dataexport {

namespace {

constexpr qsizetype kPieceBytes = 1 << 20;
constexpr int kRowsPerProgress = 4096;
// Room for a row without text cells: a column takes at most a number's or a
// time's characters and the separator.
constexpr qsizetype kColumnRoom = qMax(kMaxNumberChars, kIsoTimeChars) + 1;

// Writes one row at `used` bytes into `piece`, which has room for `rowRoom`
// bytes there, enough for numbers and times; a text cell makes room of its
// own. Returns the new count of bytes used.
qsizetype AppendRow(QByteArray& piece, qsizetype used, const std::vector<Cell>& cells, const CsvStyle& style,
                    qsizetype rowRoom)
{
    char* p = piece.data() + used;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            *p++ = style.fieldSeparator;
        const Cell& cell = cells[i];
        switch (cell.kind) {
        case Cell::Kind::Empty:
            break;
        case Cell::Kind::Number:
            p = WriteNumberText(p, cell.number, style.decimalSeparator);
            break;
        case Cell::Kind::Time:
            p = WriteIsoTimeText(p, cell.msecsSinceEpoch, cell.offsetSeconds);
            break;
        case Cell::Kind::Text: {
            const QByteArray field = CsvField(cell.text, style.fieldSeparator);
            const qsizetype at = p - piece.data();
            piece.resize(at + field.size() + rowRoom);
            p = std::copy(field.begin(), field.end(), piece.data() + at);
            break;
        }
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    return p - piece.data();
}

void AppendLine(QByteArray& out, const QStringList& fields, char separator)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        out += CsvField(fields[i], separator);
    }
    out += "\r\n";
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
    auto started = std::make_shared<bool>(false);
    auto cells = std::make_shared<std::vector<Cell>>();
    auto count = std::make_shared<qint64>(0);
    return [&rows, info, style, progress, started, cells, count](QByteArray& piece) {
        // Its memory is kept from piece to piece.
        piece.resize(0);
        piece.reserve(kPieceBytes + 65536);
        if (!*started) {
            *started = true;
            piece += "\xEF\xBB\xBF";
            for (const auto& [label, value] : info)
                AppendLine(piece, {label, value}, style.fieldSeparator);
            piece += "\r\n";
            QStringList headings;
            for (const Column& column : rows.Columns())
                headings << column.heading;
            AppendLine(piece, headings, style.fieldSeparator);
        }
        const qsizetype rowRoom = kColumnRoom * static_cast<qsizetype>(rows.Columns().size()) + 2;
        qsizetype used = piece.size();
        piece.resize(kPieceBytes + rowRoom);
        while (used < kPieceBytes) {
            if (!rows.Next(*cells)) {
                piece.resize(used);
                return false;
            }
            if (piece.size() < used + rowRoom)
                piece.resize(used + rowRoom);
            used = AppendRow(piece, used, *cells, style, rowRoom);
            if (++*count % kRowsPerProgress == 0 && progress) {
                if (!progress(rows.Done()))
                    throw ExportCancelled();
                rows.CheckUnchanged();
            }
        }
        piece.resize(used);
        return true;
    };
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
