/*
 * Keeps the grid's texts in one flat array and runs the capture of a row: Start() opens row
 * filledRows_ + 1 and Stop() counts it. A lazily set value waits in a slot of its column until
 * At() makes the text, so reading and writing a cell both go through At(). Signals go out after
 * the state they report has changed, so a receiver can read the table at once.
 */
#include "table/MeasurementTable.h"

#include "common/Prompts.h"

namespace rm9::table {

MeasurementTable::MeasurementTable(Prompts& prompts, QObject* parent)
    : QObject(parent), prompts_(prompts)
{
    At(0, 0) = QStringLiteral("Номер");
    At(1, 0) = QStringLiteral("Время");
}

QString& MeasurementTable::At(int column, int row) const
{
    const size_t index = Index(column, row);
    Pending& pending = pending_[static_cast<size_t>(column)];
    if (pending.index == static_cast<int>(index)) {
        cells_[index] = pending.text.Text();
        pending.index = -1;
    }
    return cells_[index];
}

void MeasurementTable::SetCellLazy(int column, int row, const LazyText& text)
{
    if (!InGrid(column, row))
        return;
    Pending& pending = pending_[static_cast<size_t>(column)];
    const int index = static_cast<int>(Index(column, row));
    if (pending.index == index) {
        pending.text = text;  // told already, not read since
        return;
    }
    // A column has one waiting slot, so the older value is made into text before the slot is
    // reused; index 23 in column 3 is row 23 / 10 = 2.
    if (pending.index >= 0)
        At(column, pending.index / ColumnCount);  // another row's cell of this column: made now
    pending.index = index;
    pending.text = text;
    emit CellChanged(column, row);
}

void MeasurementTable::SetCell(int column, int row, const QString& text)
{
    if (!InGrid(column, row))
        return;
    // At() settles a waiting value first; otherwise the next read would overwrite the new text
    // with the older one.
    QString& cell = At(column, row);
    // The dispatch rewrites the same header and time texts many times a
    // second; only a real change is worth a repaint.
    if (cell == text)
        return;
    cell = text;
    emit CellChanged(column, row);
}

void MeasurementTable::Clear()
{
    for (QString& cell : cells_)
        cell.clear();
    // A waiting value left here would fill the emptied cell again on its next read.
    for (Pending& pending : pending_)
        pending.index = -1;
    const bool countChanged = filledRows_ != 0;
    filledRows_ = 0;
    emit Cleared();
    if (countChanged)
        emit StateChanged();
}

QString MeasurementTable::Cell(int column, int row) const
{
    if (!InGrid(column, row))
        return QString();
    return At(column, row);
}

void MeasurementTable::Start()
{
    // With 49 rows counted the next would be row 50, outside the grid's 0..49.
    if (filledRows_ >= MaxFilledRows) {
        prompts_.Error(QStringLiteral("Таблица заполнена. Сохраните отчет и очистите таблицу"));
        return;
    }
    rowCapture_ = true;
    SetCell(0, filledRows_ + 1, QString::number(filledRows_ + 1));
    startEnabled_ = false;
    report1Enabled_ = false;
    stopEnabled_ = true;
    emit StateChanged();
}

void MeasurementTable::Stop()
{
    if (rowCapture_) {
        ++filledRows_;
        report1Enabled_ = true;
    }
    rowCapture_ = false;
    stopEnabled_ = false;
    startEnabled_ = true;
    emit StateChanged();
}

}  // namespace rm9::table
