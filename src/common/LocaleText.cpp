#include "common/LocaleText.h"

namespace rm9 {

QChar SystemDecimalSeparator()
{
    const QString sep = QLocale::system().decimalPoint();
    return sep.isEmpty() ? QChar('.') : sep.front();
}

QString LongTimeText(const QTime& time, const QLocale& locale)
{
    // Qt's long time format carries the zone ("t"); drop it and what joins it.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    if (format.isEmpty())
        format = QStringLiteral("HH:mm:ss");
    return locale.toString(time, format);
}

QString ShortDateText(const QDate& date, const QLocale& locale)
{
    return locale.toString(date, locale.dateFormat(QLocale::ShortFormat));
}

}  // namespace rm9
