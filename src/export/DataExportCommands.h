#pragma once

// The spreadsheet export commands of the windows: the save dialog, a progress
// dialog with "Отмена" for an export that takes more than a second (the
// event loop runs meanwhile, so the chart keeps updating), and the messages.

#include "export/ChannelRows.h"
#include "export/ExportRows.h"

#include <QDateTime>
#include <QString>
#include <array>

class QWidget;

namespace rm9 {
class Prompts;
}
namespace rm9::channels {
class ChannelPanel;
}
namespace rm9::table {
class MeasurementTable;
}

namespace rm9::dataexport {

// The button captions of both windows' exports.
QString ExportCaption(FileKind kind);

// Asks for a file (starting at `suggestedName` in the last export's folder)
// and writes `rows` into it whole, or nothing when cancelled. A file that
// cannot be written is reported with the system's text. True when written.
bool ExportToFile(FileKind kind, RowSource& rows, const ExportInfo& info, Prompts& prompts, QWidget* owner,
                  const QString& suggestedName);

// What the main window knows about the run besides the channels.
struct RunContext {
    QDateTime origin;                                   // clock time of elapsed time 0
    QString port;                                       // "COM1"
    QString speed;                                      // "9600"
    std::array<bool, 8> withoutClock{};                 // loaded from a file, or recovered
};

// The marked channels' points, as "Запись" would save them: a marked channel
// without points gets "Нет данных в канале 0k" and is left out; with no
// channel to export nothing is asked or written. True when written.
bool ExportChannels(FileKind kind, channels::ChannelPanel& channels, const RunContext& run, Prompts& prompts,
                    QWidget* owner);

// The measurement table's grid. True when written.
bool ExportTable(FileKind kind, const table::MeasurementTable& table, Prompts& prompts, QWidget* owner);

}  // namespace rm9::dataexport
