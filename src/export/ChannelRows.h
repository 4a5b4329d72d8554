#pragma once

// The chart's marked channels as export rows: one row per distinct elapsed
// time, the clock time and the elapsed seconds first, then one column per
// channel with its value at that time or nothing.

#include "channels/Series.h"
#include "export/ExportRows.h"

#include <QDateTime>
#include <QString>

namespace rm9::dataexport {

struct ChannelColumn {
    int channel = 0;                          // 1..8
    QString name;                             // as the channel's label shows it
    QString unit;                             // as its readout shows it
    const channels::Series* series = nullptr;
    bool hasClock = true;                     // false: loaded from a file or recovered
};

// "01 pH1, мВ": the channel's column heading.
QString ChannelHeading(const ChannelColumn& column);

class ChannelRows final : public RowSource {
public:
    // `origin`: the clock time of elapsed time 0 (the last clearing); an
    // invalid one leaves every clock cell empty. The points each series holds
    // now are the ones exported: points that arrive meanwhile are not.
    ChannelRows(std::vector<ChannelColumn> columns, QDateTime origin);

    std::vector<Column> Columns() const override;
    // A channel with several points at one elapsed time fills as many rows
    // with that time, one point in each, so that no point is lost.
    bool Next(std::vector<Cell>& cells) override;
    double Done() const override;
    // Throws CommandError when a series lost points since the start (it was
    // cleared while the progress dialog ran the event loop).
    void CheckUnchanged() const override;

    qsizetype PointCount() const { return total_; }

private:
    int OffsetAt(qint64 msecsSinceEpoch);

    std::vector<ChannelColumn> columns_;
    std::vector<qsizetype> counts_;
    std::vector<qsizetype> next_;
    std::vector<double> nextX_;  // X of each channel's next point
    QDateTime origin_;
    qint64 originMs_ = 0;
    bool localOrigin_ = false;
    qint64 offsetBucket_ = -1;
    int offset_ = 0;
    qsizetype total_ = 0;
    qsizetype done_ = 0;
};

}  // namespace rm9::dataexport

namespace rm9::dataexport {

// What the channels' export says about itself: program and version, the
// export's date, the port and its speed, the time origin, each channel with
// its unit, and a note for channels whose points have no clock time.
ExportInfo ChannelExportInfo(const std::vector<ChannelColumn>& columns, const QDateTime& origin,
                             const QString& port, const QString& speed, const QDateTime& now);

// An instant in the ISO form of the exported cells, at its own UTC offset.
QString IsoText(const QDateTime& time);

}  // namespace rm9::dataexport
