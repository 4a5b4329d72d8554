#pragma once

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
    // The clearing's part: FilledRows := 0 and every cell emptied.
    virtual void Clear() = 0;
};

}  // namespace rm9
