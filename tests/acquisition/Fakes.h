#pragma once

#include "acquisition/Dispatcher.h"
#include "acquisition/RecordingRun.h"
#include "common/TableSink.h"

#include <QMap>
#include <QPair>
#include <QStringList>

namespace rm9::acquisition {

// Writing a cell does not advance the filled row count; a test sets that count and the capture
// flag itself.
class FakeTable final : public TableSink {
public:
    bool RowCapture() const override { return capture; }
    int FilledRows() const override { return filled; }
    void SetCell(int column, int row, const QString& text) override { cells[{column, row}] = text; }
    void Clear() override
    {
        filled = 0;
        cells.clear();
        ++clears;
    }
    // A cell that was never written yields a null string, which compares equal to an empty one.
    QString Cell(int column, int row) const { return cells.value({column, row}); }

    bool capture = false;
    int filled = 0;
    int clears = 0;
    QMap<QPair<int, int>, QString> cells;
};

class FakeDisplay final : public ReadingDisplay {
public:
    void ShowReading(const QString& text) override { shown << text; }
    QStringList shown;
};

class FakeRunView final : public RunView {
public:
    void SetStartStopCaption(const QString& t) override { button8 = t; }
    void SetWindowCaption(const QString& t) override { caption = t; }
    void SetApplicationTitle(const QString& t) override { title = t; }
    void SetAutoSaveText(const QString& t) override { autoSave = t; }
    QString button8 = QStringLiteral("Старт");
    QString caption = QStringLiteral("Ривомер-9");
    QString title = QStringLiteral("RM-9");
    QString autoSave;
};

inline Measurement MakeMeasurement(quint8 channel, double value, unsigned unit = 0,
                                   QByteArray name = QByteArray("pH  ", 4))
{
    Measurement m;
    m.channel = channel;
    m.value = value;
    m.unitCode = unit;
    m.channelName = name;
    return m;
}

}  // namespace rm9::acquisition
