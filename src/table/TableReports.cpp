#include "table/TableReports.h"

#include "common/Cp1251.h"
#include "common/LocaleText.h"
#include "common/NumberText.h"
#include "table/MeasurementTable.h"

namespace rm9::table {

namespace {

constexpr int ChannelCount = 8;

// Channel k (1..8) has its cells in column k + 1.
int ChannelColumn(int k)
{
    return k + 1;
}

}  // namespace

QByteArray Report1Bytes(const MeasurementTable& table, const QDateTime& now, const QLocale& locale)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = QStringLiteral(" Отчет об измерениях на приборе Ривомер-9 ")
        + ShortDateText(now.date(), locale) + QStringLiteral("   ") + LongTimeText(now.time(), locale) + lineEnd;
    for (int r = 1; r <= table.FilledRows(); ++r) {
        text += lineEnd;
        // The misspelt "измерерния" is the report's fixed wording; readers of
        // these files may look for it.
        text += QStringLiteral("Номер измерерния N") + table.Cell(0, r) + QStringLiteral("   Время измерения ")
            + table.Cell(1, r) + lineEnd;
        for (int k = 1; k <= ChannelCount; ++k) {
            text += QStringLiteral("Канал N") + QString::number(k)
                + RightAligned(table.Cell(ChannelColumn(k), 0), 10) + QStringLiteral("  ")
                + RightAligned(table.Cell(ChannelColumn(k), r), 10) + lineEnd;
        }
    }
    return ToCp1251(text);
}

QStringList Report2Lines(const MeasurementTable& table)
{
    QStringList lines;
    lines.reserve(table.FilledRows());
    for (int r = 1; r <= table.FilledRows(); ++r) {
        // The row index, not the text of the number cell, which a clearing
        // may have emptied.
        QString line = QStringLiteral("N") + QString::number(r) + QLatin1Char(' ');
        for (int k = 1; k <= ChannelCount; ++k)
            line += QLatin1Char(' ') + RightAligned(table.Cell(ChannelColumn(k), r), 14);
        lines << line;
    }
    return lines;
}

}  // namespace rm9::table
