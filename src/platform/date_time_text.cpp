#include "platform/date_time_text.h"

#include <QRegularExpression>

namespace spotmira {

namespace {

std::optional<QLocale> &localeOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

// Qt's long formats carry the time zone ("t"); the program's long time has none.
QString withoutTimeZone(QString format)
{
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    format.remove(zone);
    return format.trimmed();
}

QString regionalLongTimeFormat()
{
    return withoutTimeZone(DateTimeText::regionalLocale().timeFormat(QLocale::LongFormat));
}

} // namespace

void DateTimeText::setRegionalLocale(const QLocale &locale)
{
    localeOverride() = locale;
}

QLocale DateTimeText::regionalLocale()
{
    return localeOverride().value_or(QLocale::system());
}

QString DateTimeText::date(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString DateTimeText::shortTime(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString DateTimeText::longTime(const QTime &time)
{
    return regionalLocale().toString(time, regionalLongTimeFormat());
}

QString DateTimeText::dateTime(const QDateTime &value)
{
    if (value.time() == QTime(0, 0))
        return date(value.date());
    return date(value.date()) + QLatin1Char(' ') + longTime(value.time());
}

QString DateTimeText::stamp(const QDateTime &value)
{
    return date(value.date()) + QLatin1Char(' ') + longTime(value.time());
}

QString DateTimeText::regionalDateTime(const QDateTime &value)
{
    const QLocale locale = regionalLocale();
    const QString datePart = locale.toString(value.date(), QLocale::ShortFormat);
    if (value.time() == QTime(0, 0))
        return datePart;
    return datePart + QLatin1Char(' ') + locale.toString(value.time(), regionalLongTimeFormat());
}

std::optional<QDateTime> DateTimeText::parse(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})"
        "(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?(?:\\s*([AaPp])[Mm]?)?)?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    int year = m.captured(1).toInt();
    if (m.captured(1).size() <= 2)
        year += 2000;
    const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    QTime time(0, 0);
    if (m.hasCaptured(4)) {
        int hour = m.captured(4).toInt();
        const QString meridiem = m.captured(8).toUpper();
        if (!meridiem.isEmpty()) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            hour = hour % 12 + (meridiem == QLatin1String("P") ? 12 : 0);
        }
        QString millis = m.captured(7);
        millis = millis.leftJustified(3, QLatin1Char('0'));
        time = QTime(hour, m.captured(5).toInt(), m.captured(6).toInt(), millis.toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

} // namespace spotmira
