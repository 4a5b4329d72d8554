#include "common/LocaleText.h"

namespace rm9 {

QChar SystemDecimalSeparator()
{
    const QString sep = QLocale::system().decimalPoint();
    return sep.isEmpty() ? QChar('.') : sep.front();
}

QString TimeFormatWithoutZone(const QString& format)
{
    QString out;
    bool quoted = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            // Starts or ends quoted text; "''" is a quote character either way.
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('t')) {
            out += c;
            ++i;
            continue;
        }
        // The zone field ("t" .. "tttt") goes with the blanks before it, and
        // with brackets that hold nothing else: "H.mm:ss (t)".
        while (i < format.size() && format[i] == QLatin1Char('t'))
            ++i;
        if (out.endsWith(QLatin1Char('(')) && i < format.size() && format[i] == QLatin1Char(')')) {
            out.chop(1);
            ++i;
        }
        while (out.endsWith(QLatin1Char(' ')))
            out.chop(1);
    }
    return out.trimmed();
}

QString LongTimeText(const QTime& time, const QLocale& locale)
{
    QString format = TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
    if (format.isEmpty())
        format = QStringLiteral("HH:mm:ss");
    return locale.toString(time, format);
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
}

}  // namespace rm9
