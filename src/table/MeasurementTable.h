#pragma once

#include "common/TableSink.h"

#include <QObject>
#include <QString>
#include <array>

namespace rm9 {
class Prompts;
}

namespace rm9::table {

// The table of measurement points: a grid of 10 columns by 50 rows of texts.
// Row 0 holds the column headers ("Номер", "Время", then the channel names in
// columns 2..9), column 0 the row numbers. A row is opened with Start(), filled
// by the measurement dispatch through SetCell() and closed with Stop(); rows
// 1..FilledRows() are complete. Creating the object is the table's start-up:
// headers written, no row filled, "Старт" and "Отчет 2 " enabled.
class MeasurementTable final : public QObject, public TableSink {
    Q_OBJECT

public:
    static constexpr int ColumnCount = 10;
    static constexpr int RowCount = 50;
    // Row 0 is the header row, so one row fewer than the grid can be filled.
    static constexpr int MaxFilledRows = RowCount - 1;

    explicit MeasurementTable(Prompts& prompts, QObject* parent = nullptr);

    bool RowCapture() const override { return rowCapture_; }
    int FilledRows() const override { return filledRows_; }
    // Cells outside the grid are ignored.
    void SetCell(int column, int row, const QString& text) override;
    // Kept as given and formatted when the cell is first read. CellChanged is
    // emitted once until the cell is read again (a new value may give the
    // same text: the reader finds out then).
    void SetCellLazy(int column, int row, const LazyText& text) override;
    // FilledRows := 0 and every cell emptied, the headers included; the capture
    // flag and the buttons stay as they are.
    void Clear() override;

    // The text of a cell; empty outside the grid.
    QString Cell(int column, int row) const;

    // "Старт": opens row FilledRows + 1, or reports a full table and changes nothing.
    void Start();
    // "Стоп": counts the open row, if any, and returns to idle.
    void Stop();

    bool StartEnabled() const { return startEnabled_; }
    bool StopEnabled() const { return stopEnabled_; }
    bool Report1Enabled() const { return report1Enabled_; }
    // "Отчет 2 " is never disabled.
    bool Report2Enabled() const { return true; }

signals:
    // One cell's text changed (not emitted when the same text is written
    // again; for a lazily set cell, see SetCellLazy).
    void CellChanged(int column, int row);
    // Every cell was emptied at once.
    void Cleared();
    // FilledRows, RowCapture or a button state changed.
    void StateChanged();

private:
    static bool InGrid(int column, int row)
    {
        return column >= 0 && column < ColumnCount && row >= 0 && row < RowCount;
    }
    static size_t Index(int column, int row) { return static_cast<size_t>(row * ColumnCount + column); }
    // The cell's text, made now if it was set lazily.
    QString& At(int column, int row) const;

    Prompts& prompts_;
    mutable std::array<QString, ColumnCount * RowCount> cells_;
    // Lazily set cells (those of the captured row) not read since.
    struct Pending {
        int index = -1;
        LazyText text;
    };
    mutable std::array<Pending, ColumnCount> pending_;
    int filledRows_ = 0;
    bool rowCapture_ = false;
    bool startEnabled_ = true;
    bool stopEnabled_ = false;
    bool report1Enabled_ = false;
};

}  // namespace rm9::table
