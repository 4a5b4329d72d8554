#pragma once

// The rows of a spreadsheet export, whatever their source (the chart's
// channels, the measurement table): columns with headings, then rows of
// typed cells read once from first to last, and the lines that say what was
// exported.

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>
#include <vector>

namespace rm9::dataexport {

enum class FileKind { Csv, Xlsx };

struct Cell {
    enum class Kind { Empty, Number, Text, Time };
    Kind kind = Kind::Empty;
    double number = 0.0;           // Number
    QString text;                  // Text
    qint64 msecsSinceEpoch = 0;    // Time: the instant ...
    int offsetSeconds = 0;         // ... and the UTC offset it is shown in

    static Cell Number(double value)
    {
        Cell c;
        c.kind = Kind::Number;
        c.number = value;
        return c;
    }
    static Cell Text(const QString& value)
    {
        Cell c;
        c.kind = Kind::Text;
        c.text = value;
        return c;
    }
};

struct Column {
    QString heading;
    bool time = false;  // holds clock times (an XLSX gets a date-time column beside it)
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::vector<Column> Columns() const = 0;
    // Sets `cells` (one per column) to the next row; false when none is left.
    virtual bool Next(std::vector<Cell>& cells) = 0;
    // The part done, 0 to 1.
    virtual double Done() const = 0;
    // Called by the writers after each progress call, inside which the event
    // loop may have run: a source whose data was taken away meanwhile throws
    // CommandError rather than read what is no longer there.
    virtual void CheckUnchanged() const {}
};

// What was exported, as label and value lines (CSV header lines, the XLSX's
// second sheet).
using ExportInfo = QList<QPair<QString, QString>>;

// Called every few thousand rows with the part done; false cancels.
using ExportProgress = std::function<bool(double done)>;

// Thrown through the writers when the progress callback cancels.
class ExportCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "export cancelled"; }
};

// How an export ended: written, cancelled (nothing written) or failed with
// the text to show.
struct ExportResult {
    bool cancelled = false;
    QString error;
    bool Ok() const { return !cancelled && error.isEmpty(); }
};

}  // namespace rm9::dataexport
