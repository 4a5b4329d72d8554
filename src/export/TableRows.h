#pragma once

// The measurement table's grid as export rows: its header row as the
// headings, then every row up to the last one with any text. Cells that hold
// a number (written with the decimal separator) become numbers, others text.

#include "export/ExportRows.h"

#include <QChar>

namespace rm9::table {
class MeasurementTable;
}

namespace rm9::dataexport {

class TableRows final : public RowSource {
public:
    TableRows(const table::MeasurementTable& table, QChar decimalSeparator);

    std::vector<Column> Columns() const override { return columns_; }
    bool Next(std::vector<Cell>& cells) override;
    double Done() const override;

    int RowCount() const { return rows_; }

private:
    const table::MeasurementTable& table_;
    QChar separator_;
    std::vector<Column> columns_;
    int rows_ = 0;
    int next_ = 1;
};

// The cell of a table text: a number when the whole text is one.
Cell TableCell(const QString& text, QChar decimalSeparator);

}  // namespace rm9::dataexport
