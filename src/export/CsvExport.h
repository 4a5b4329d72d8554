#pragma once

// CSV that spreadsheets open in columns under the user's locale: UTF-8 with
// a byte-order mark (else Excel shows Cyrillic as mojibake), ";" between
// fields where the decimal separator is "," (as Excel's list separator is
// then), "," otherwise; CR LF line ends and quoting as RFC 4180 says.
// First the lines of what was exported, an empty line, the headings, the rows.

#include "common/SaveFile.h"
#include "export/ExportRows.h"

#include <QChar>
#include <QString>

namespace rm9::dataexport {

struct CsvStyle {
    QChar decimalSeparator = QLatin1Char('.');
    char fieldSeparator = ',';
};

// The style for a system whose decimal separator is `decimalSeparator`.
CsvStyle CsvStyleFor(QChar decimalSeparator);

// One field as it goes into the file: quoted when it holds the separator, a
// quote or a line end, with its quotes doubled.
QByteArray CsvField(const QString& text, char fieldSeparator);

// The file's bytes, made piece by piece as `rows` are read. `rows` and
// `progress` (may be empty; asked every few thousand rows, may throw
// ExportCancelled) are used on the calling thread only; the rows' text is
// made on worker threads, a few blocks ahead of the piece handed back.
ByteSource CsvSource(RowSource& rows, const ExportInfo& info, CsvStyle style, ExportProgress progress);

// Writes the whole file or nothing (write-then-rename).
ExportResult WriteCsv(const QString& path, RowSource& rows, const ExportInfo& info, CsvStyle style,
                      ExportProgress progress);

}  // namespace rm9::dataexport
