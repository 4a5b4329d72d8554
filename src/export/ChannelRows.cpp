/*
 * Merges several channels' point series into rows ordered by elapsed time, and builds the
 * descriptive lines that accompany them. The constructor fixes how many points of each series take
 * part and sets a cursor on the first of each. Every call for a row picks the smallest time under
 * the cursors, takes one point from each channel standing at that time and moves those cursors on.
 * Points are read from the series as rows are asked for, not copied beforehand, so the series must
 * outlive the rows and CheckUnchanged() looks for shrinkage.
 */
#include "export/ChannelRows.h"

#include "channels/ChannelPanel.h"
#include "common/Errors.h"
#include "common/Version.h"
#include "export/ExportText.h"

#include <cmath>

namespace rm9::dataexport {

namespace {

// NaN elapsed times (from a damaged file) sort after every number.
bool Before(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

bool Same(double a, double b)
{
    // NaN is unequal to itself, so without the second test no cursor would move past a NaN time
    // and Next() would return the same row forever.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The local offset may change during a run (summer time); it is looked up
// once per quarter of an hour, on whose bounds every zone changes.
constexpr qint64 kOffsetBucketMs = 15 * 60 * 1000;

}  // namespace

QString ChannelHeading(const ChannelColumn& column)
{
    QString heading = channels::ChannelDigits(column.channel);
    const QString name = column.name.trimmed();
    // A name that only repeats the channel number is left out: channel 3 named "3" gets its digits
    // alone.
    if (!name.isEmpty() && name != QString::number(column.channel))
        heading += QLatin1Char(' ') + name;
    if (!column.unit.trimmed().isEmpty())
        heading += QStringLiteral(", ") + column.unit.trimmed();
    return heading;
}

ChannelRows::ChannelRows(std::vector<ChannelColumn> columns, QDateTime origin)
    : columns_(std::move(columns)), origin_(std::move(origin))
{
    for (const ChannelColumn& c : columns_) {
        counts_.push_back(c.series->Count());
        next_.push_back(0);
        // The 0.0 of an empty series is never used as a time, since Next() compares next_ with
        // counts_ first.
        nextX_.push_back(counts_.back() > 0 ? c.series->X(0) : 0.0);
        total_ += counts_.back();
    }
    if (origin_.isValid()) {
        originMs_ = origin_.toMSecsSinceEpoch();
        // Only a local-time origin has its offset looked up per row; any other keeps the origin's
        // own offset throughout.
        localOrigin_ = origin_.timeSpec() == Qt::LocalTime;
        offset_ = origin_.offsetFromUtc();
    }
}

std::vector<Column> ChannelRows::Columns() const
{
    std::vector<Column> columns{{QStringLiteral("Время"), true}, {QStringLiteral("Время от начала, с"), false}};
    for (const ChannelColumn& c : columns_)
        columns.push_back({ChannelHeading(c), false});
    return columns;
}

int ChannelRows::OffsetAt(qint64 msecsSinceEpoch)
{
    if (!localOrigin_)
        return offset_;
    const qint64 bucket = msecsSinceEpoch / kOffsetBucketMs;
    if (bucket != offsetBucket_) {
        offsetBucket_ = bucket;
        // The offset is taken at the start of the quarter: 1,800,500 ms falls in bucket 2 and is
        // looked up at 1,800,000 ms.
        offset_ = QDateTime::fromMSecsSinceEpoch(bucket * kOffsetBucketMs, Qt::LocalTime).offsetFromUtc();
    }
    return offset_;
}

void ChannelRows::CheckUnchanged() const
{
    for (size_t c = 0; c < columns_.size(); ++c) {
        // Growth is allowed, because points beyond the counts taken at the start are not exported.
        if (columns_[c].series->Count() < counts_[c])
            throw CommandError(QStringLiteral("Точки канала %1 удалены во время экспорта, файл не записан")
                                   .arg(channels::ChannelDigits(columns_[c].channel)));
    }
}

bool ChannelRows::Next(std::vector<Cell>& cells)
{
    const size_t n = columns_.size();
    bool any = false;
    double x = 0.0;
    for (size_t c = 0; c < n; ++c) {
        // The any flag lets the first candidate in even when its time is NaN, which Before() would
        // not rank ahead of the initial 0.0.
        if (next_[c] < counts_[c] && (!any || Before(nextX_[c], x))) {
            x = nextX_[c];
            any = true;
        }
    }
    if (!any)
        return false;
    cells.resize(n + 2);
    for (Cell& cell : cells)
        cell.kind = Cell::Kind::Empty;
    bool clocked = false;
    for (size_t c = 0; c < n; ++c) {
        // Channels at times 1, 1 and 1 give two rows for time 1: the first holds a point of both,
        // the second the remaining point of the first channel.
        if (next_[c] >= counts_[c] || !Same(nextX_[c], x))
            continue;
        const channels::Series& series = *columns_[c].series;
        cells[c + 2].kind = Cell::Kind::Number;
        cells[c + 2].number = series.Y(next_[c]);
        // One channel with clock times is enough to fill the row's clock cell.
        clocked = clocked || columns_[c].hasClock;
        if (++next_[c] < counts_[c])
            nextX_[c] = series.X(next_[c]);
        ++done_;
    }
    cells[1].kind = Cell::Kind::Number;
    cells[1].number = x;
    // Within about 300 years of the origin (also false for NaN).
    if (clocked && origin_.isValid() && std::abs(x) < 1e10) {
        // Elapsed seconds are rounded to whole milliseconds: 2.5 s adds 2500 to the origin. The
        // range check above keeps the product within what llround can return.
        const qint64 ms = originMs_ + std::llround(x * 1000.0);
        cells[0].kind = Cell::Kind::Time;
        cells[0].msecsSinceEpoch = ms;
        cells[0].offsetSeconds = OffsetAt(ms);
    }
    return true;
}

double ChannelRows::Done() const
{
    // With no points at all the share is 1.0, which also avoids dividing by zero.
    return total_ > 0 ? static_cast<double>(done_) / static_cast<double>(total_) : 1.0;
}

}  // namespace rm9::dataexport

namespace rm9::dataexport {

QString IsoText(const QDateTime& time)
{
    return QString::fromLatin1(IsoTimeText(time.toMSecsSinceEpoch(), time.offsetFromUtc()));
}

ExportInfo ChannelExportInfo(const std::vector<ChannelColumn>& columns, const QDateTime& origin,
                             const QString& port, const QString& speed, const QDateTime& now)
{
    ExportInfo info;
    info.append({QStringLiteral("Программа"), QStringLiteral("RM-9 ") + QLatin1String(kVersion)});
    info.append({QStringLiteral("Дата экспорта"), IsoText(now)});
    info.append({QStringLiteral("Порт"), speed.isEmpty() ? port : port + QStringLiteral(", ") + speed + QStringLiteral(" бод")});
    info.append({QStringLiteral("Начало отсчёта"), origin.isValid() ? IsoText(origin) : QString()});
    QStringList unclocked;
    for (const ChannelColumn& c : columns) {
        info.append({QStringLiteral("Канал ") + channels::ChannelDigits(c.channel), ChannelHeading(c)});
        if (!c.hasClock)
            unclocked << channels::ChannelDigits(c.channel);
    }
    if (!unclocked.isEmpty())
        info.append({QStringLiteral("Примечание"),
                     QStringLiteral("Точки каналов %1 загружены из файлов графиков или восстановлены и не несут "
                                    "времени по часам: в строках только с ними столбец «Время» пуст")
                         .arg(unclocked.join(QStringLiteral(", ")))});
    return info;
}

}  // namespace rm9::dataexport
