/*
 * Adapts the measurement table to Qt's model interface without keeping a copy: texts are read from
 * the table on request. Model positions are grid positions less one, because grid row 0 and column
 * 0 serve as headers, and the table's signals are translated the same way.
 */
#include "table/TableGridModel.h"

#include "table/MeasurementTable.h"

namespace rm9::table {

namespace {
constexpr int ModelRows = MeasurementTable::RowCount - 1;
constexpr int ModelColumns = MeasurementTable::ColumnCount - 1;
}  // namespace

TableGridModel::TableGridModel(const MeasurementTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table)
{
    // The model keeps a reference to the table, so the table must outlive it.
    connect(&table, &MeasurementTable::CellChanged, this, &TableGridModel::ForwardCellChange);
    connect(&table, &MeasurementTable::Cleared, this, &TableGridModel::ForwardClearing);
}

int TableGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : ModelRows;
}

int TableGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ModelColumns;
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Model cell (0, 0), for example, reads grid column 1, row 1.
    if (role == Qt::DisplayRole)
        return table_.Cell(index.column() + 1, index.row() + 1);
    return QVariant();
}

QVariant TableGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? table_.Cell(section + 1, 0) : table_.Cell(0, section + 1);
    return QVariant();
}

Qt::ItemFlags TableGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Without ItemIsEditable, views offer no editing.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString TableGridModel::CornerText() const
{
    return table_.Cell(0, 0);
}

void TableGridModel::ForwardCellChange(int column, int row)
{
    // The corner must be tested first: as a header it would give section -1.
    if (column == 0 && row == 0) {
        emit CornerChanged();
    } else if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    } else if (column == 0) {
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else {
        // Grid column 3, row 5 becomes model row 4, column 2; index() takes the row first.
        const QModelIndex cell = index(row - 1, column - 1);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void TableGridModel::ForwardClearing()
{
    // Clear() sends no CellChanged, so everything is announced here. The dimensions never change,
    // so no model reset is needed.
    emit CornerChanged();
    emit headerDataChanged(Qt::Horizontal, 0, ModelColumns - 1);
    emit headerDataChanged(Qt::Vertical, 0, ModelRows - 1);
    emit dataChanged(index(0, 0), index(ModelRows - 1, ModelColumns - 1), {Qt::DisplayRole});
}

}  // namespace rm9::table
