#pragma once

// XLSX through libxlsxwriter (built with its locale-free Grisu2 number
// printer, scripts/xlsxwriter.sh, so every number reads back bit for bit), in
// constant-memory mode: memory does not grow with the rows. Sheet "Данные"
// holds the headings and rows; a run longer than a sheet's rows continues on
// "Данные 2", "Данные 3", ... under the same headings. The sheet "Сведения"
// says what was exported. A clock-time column comes out twice: as the ISO 8601
// text and, beside it, as a date-time cell a spreadsheet can compute with.

#include "export/ExportRows.h"

#include <QString>

namespace rm9::dataexport {

// Rows of one sheet in Excel and LibreOffice.
inline constexpr qint64 kSheetRows = 1048576;

struct XlsxOptions {
    qint64 sheetRows = kSheetRows;  // rows of a sheet, its heading row included (tests set fewer)
};

// The name of the n-th data sheet (1-based): "Данные", "Данные 2", ...
QString DataSheetName(int n);

// Writes the whole file or nothing: the workbook is made in a temporary
// folder, then copied to `path` with write-then-rename. `progress` may be empty.
ExportResult WriteXlsx(const QString& path, RowSource& rows, const ExportInfo& info, ExportProgress progress,
                       XlsxOptions options = {});

}  // namespace rm9::dataexport
