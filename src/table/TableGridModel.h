#pragma once

#include <QAbstractTableModel>

namespace rm9::table {

class MeasurementTable;

// The table as a view sees it: grid rows 1..49 and columns 1..9 are the
// model's rows 0..48 and columns 0..8; grid row 0 is the horizontal header,
// grid column 0 the vertical header, so both stay in place when the view
// scrolls. Grid cell (0, 0) belongs to neither; the view paints it in its
// corner (CornerText()). A change of one cell is signalled for that cell only,
// so the view repaints just it.
class TableGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableGridModel(const MeasurementTable& table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString CornerText() const;

signals:
    void CornerChanged();

private:
    // The table's changes, passed on as the model's change signals.
    void ForwardCellChange(int column, int row);
    void ForwardClearing();

    const MeasurementTable& table_;
};

}  // namespace rm9::table
