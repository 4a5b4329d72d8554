#pragma once

#include "common/LazyText.h"

#include <QString>

namespace rm9 {

// The measurement table as the dispatch and the clearing see it.
class TableSink {
public:
    virtual ~TableSink() = default;
    virtual bool RowCapture() const = 0;
    virtual int FilledRows() const = 0;
    // Cell (column 0..9, row 0..49) of the table grid.
    virtual void SetCell(int column, int row, const QString& text) = 0;
    // A cell of the row being captured, rewritten with every measurement: a
    // table read at display pace keeps it and formats it only when read.
    virtual void SetCellLazy(int column, int row, const LazyText& text) { SetCell(column, row, text.Text()); }
    // The clearing's part: FilledRows := 0 and every cell emptied.
    virtual void Clear() = 0;
};

}  // namespace rm9
