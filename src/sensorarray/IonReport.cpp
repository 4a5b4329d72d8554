/*
 * Turns the grid's texts into the bytes of a text report: a dated heading, then one line per grid
 * row built from a fixed label, the cells and a unit suffix.
 */
#include "sensorarray/IonReport.h"

#include "common/Cp1251.h"
#include "common/LocaleText.h"
#include "common/NumberText.h"

namespace rm9::sensorarray {

QByteArray ReportBytes(const GridTexts& cells, const QDateTime& now, const QLocale& locale)
{
    // Indexed by grid row, so the entries must keep the grid's row order. The blank first label
    // keeps the headers above their columns: cell text starts after 9 characters in each row.
    struct Line {
        const char16_t* label;
        const char16_t* suffix;
    };
    // Labels are nine characters wide.
    static constexpr Line kLines[kGridRows] = {
        {u"         ", u""},
        {u"Ek1      ", u"  mV"},
        {u"Ek2      ", u"  mV"},
        {u"Ex1      ", u"  mV"},
        {u"Ex2      ", u"  mV"},
        {u"Результат", u" конц"},
        {u"Крутизна ", u"  mV"},
    };

    QString text = QStringLiteral(" Отчет об измерениях на приборе Ривомер-9(Гексатон) ")
        + ShortDateText(now.date(), locale) + QStringLiteral("   ") + LongTimeText(now.time(), locale)
        + QStringLiteral("\r\n\r\n");
    for (int row = 0; row < kGridRows; ++row) {
        text += QString::fromUtf16(kLines[row].label);
        for (const QString& cell : cells[row])
            text += RightAligned(cell, 10);
        text += QString::fromUtf16(kLines[row].suffix) + QStringLiteral("\r\n");
    }
    return ToCp1251(text);
}

}  // namespace rm9::sensorarray
