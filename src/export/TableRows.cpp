/*
 * Serves the measurement table as export rows. The constructor fixes the headings and the last
 * row; Next then reads the cells from the table as it goes and types them through TableCell, so
 * the table must outlive the source.
 */
#include "export/TableRows.h"

#include "table/MeasurementTable.h"

#include <charconv>
#include <cmath>

namespace rm9::dataexport {

using table::MeasurementTable;

Cell TableCell(const QString& text, QChar decimalSeparator)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Cell();
    QString plain = trimmed;
    // With a comma as separator "1,5" becomes 1.5, while "1.5" stays text.
    if (decimalSeparator != QLatin1Char('.')) {
        if (plain.contains(QLatin1Char('.')))
            return Cell::Text(trimmed);
        plain.replace(decimalSeparator, QLatin1Char('.'));
    }
    const QByteArray ascii = plain.toLatin1();
    double value = 0.0;
    const char* end = ascii.constData() + ascii.size();
    const auto result = std::from_chars(ascii.constData(), end, value);
    // The number must use up the whole text: "12 V" stays text, as do "nan" and "1e999", which
    // overflows.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value) || plain != QString::fromLatin1(ascii))
        return Cell::Text(trimmed);
    return Cell::Number(value);
}

TableRows::TableRows(const MeasurementTable& table, QChar decimalSeparator)
    : table_(table), separator_(decimalSeparator)
{
    for (int c = 0; c < MeasurementTable::ColumnCount; ++c)
        columns_.push_back({table.Cell(c, 0), false});
    // Blank rows before the last filled one are kept; rows_ stays 0 when nothing stands below the
    // headings.
    for (int r = 1; r < MeasurementTable::RowCount; ++r) {
        for (int c = 0; c < MeasurementTable::ColumnCount; ++c) {
            if (!table.Cell(c, r).trimmed().isEmpty())
                rows_ = r;
        }
    }
}

bool TableRows::Next(std::vector<Cell>& cells)
{
    if (next_ > rows_)
        return false;
    cells.assign(columns_.size(), Cell());
    for (int c = 0; c < MeasurementTable::ColumnCount; ++c)
        cells[static_cast<size_t>(c)] = TableCell(table_.Cell(c, next_), separator_);
    ++next_;
    return true;
}

double TableRows::Done() const
{
    // next_ runs one ahead of the rows given: after 4 of 10 it is 5, which gives 0.4.
    return rows_ > 0 ? static_cast<double>(next_ - 1) / rows_ : 1.0;
}

}  // namespace rm9::dataexport
