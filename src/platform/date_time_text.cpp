/*
 * Writes dates in a fixed layout and times in the region's long format, and reads date-times with
 * a hand-written parser. The regional texts take their locale from one replaceable slot, so
 * setting another locale affects the texts made afterwards. Both parse functions share one reader
 * that yields a bare date and time, and differ only in the zone they attach. Reading ignores the
 * locale: it knows ASCII digits, fixed separators and the markers A and P.
 */
#include "platform/date_time_text.h"

#include <QRegularExpression>

namespace spotmira {

namespace {

// Empty until a locale is set; while it is empty, regionalLocale() asks for the system's locale at
// each call.
std::optional<QLocale> &localeOverride()
{
    static std::optional<QLocale> locale;
    return locale;
}

// Qt's long formats carry the time zone ("t"); the program's long time has none.
QString withoutTimeZone(QString format)
{
    // Takes the blanks before the zone and brackets around it as well: "HH:mm:ss (t)" becomes
    // "HH:mm:ss" and "h:mm:ss AP t" becomes "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*\\(?t+\\)?"));
    format.remove(zone);
    return format.trimmed();
}

QString regionalLongTimeFormat()
{
    return withoutTimeZone(DateTimeText::regionalLocale().timeFormat(QLocale::LongFormat));
}

// Reads the shapes "parse" accepts, front to back at fixed steps: no pattern engine runs,
// no time zone is consulted and nothing is allocated.
class FieldReader {
public:
    explicit FieldReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_at == m_text.size(); }

    // 1 to `most` ASCII digits.
    std::optional<int> number(int most, int *digits = nullptr)
    {
        int value = 0;
        int count = 0;
        // Stops after `most` digits and leaves further ones for the next step, which then fails on
        // them. The callers ask for at most 4 digits, so the value cannot overflow.
        while (count < most && m_at < m_text.size()) {
            const char16_t c = m_text[m_at].unicode();
            if (c < u'0' || c > u'9')
                break;
            value = value * 10 + (c - u'0');
            ++count;
            ++m_at;
        }
        if (digits)
            *digits = count;
        if (count == 0)
            return std::nullopt;
        return value;
    }

    // Moves on only when the character matches, so a caller can try alternatives one after another
    // at the same place.
    bool accept(char16_t c)
    {
        if (m_at < m_text.size() && m_text[m_at].unicode() == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Blank, tab, line feed, vertical tab, form feed and carriage return; how many went.
    int blanks()
    {
        int count = 0;
        while (m_at < m_text.size()) {
            const char16_t c = m_text[m_at].unicode();
            if (c != u' ' && (c < u'\t' || c > u'\r'))
                break;
            ++m_at;
            ++count;
        }
        return count;
    }

    // One of the two letters, in either case; the upper-case one, or 0.
    char16_t letter(char16_t upper)
    {
        if (accept(upper) || accept(upper + (u'a' - u'A')))
            return upper;
        return 0;
    }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// Gives up at the first mismatch and never steps back. For example, "26-1-5 7:05 pm" gives
// 2026-01-05 and 19:05.
std::optional<std::pair<QDate, QTime>> readDateTime(QStringView text)
{
    FieldReader in(text.trimmed());
    int yearDigits = 0;
    const auto year = in.number(4, &yearDigits);
    if (!year || !in.accept(u'-'))
        return std::nullopt;
    const auto month = in.number(2);
    if (!month || !in.accept(u'-'))
        return std::nullopt;
    const auto day = in.number(2);
    if (!day)
        return std::nullopt;
    // A year of one or two digits belongs to this century: "26" is 2026. The digit count decides,
    // not the value, so "0026" stays the year 26.
    const QDate date(yearDigits <= 2 ? *year + 2000 : *year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    // A date alone means midnight, which matches dateTime() leaving the time out at midnight.
    if (in.atEnd())
        return std::make_pair(date, QTime(0, 0));

    // At least one blank must part date and time; this also refuses a third day digit, as in
    // "2026-12-155".
    if (in.blanks() == 0)
        return std::nullopt;
    auto hour = in.number(2);
    if (!hour || !in.accept(u':'))
        return std::nullopt;
    const auto minute = in.number(2);
    if (!minute)
        return std::nullopt;
    int second = 0;
    int millisecond = 0;
    if (in.accept(u':')) {
        const auto seconds = in.number(2);
        if (!seconds)
            return std::nullopt;
        second = *seconds;
        if (in.accept(u'.')) {
            int digits = 0;
            const auto fraction = in.number(3, &digits);
            if (!fraction)
                return std::nullopt;
            // The digits are a decimal fraction, so their count sets the scale: ".5" is 500 ms,
            // ".05" is 50 ms and ".005" is 5 ms.
            millisecond = *fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
        }
    }
    // The blank before the marker is optional: "7:05PM" and "7:05 PM" read alike.
    in.blanks();
    if (!in.atEnd()) {
        char16_t meridiem = in.letter(u'A');
        if (!meridiem)
            meridiem = in.letter(u'P');
        if (!meridiem)
            return std::nullopt;
        // The M may be missing, so "7:05 P" is accepted too; anything after it fails the end test
        // below.
        in.letter(u'M');
        // A marker needs a 12-hour clock, so "13:00 PM" is refused. The remainder turns 12 into 0
        // first: 12 AM gives 0, 12 PM gives 12 and 7 PM gives 19.
        if (*hour < 1 || *hour > 12)
            return std::nullopt;
        *hour = *hour % 12 + (meridiem == u'P' ? 12 : 0);
    }
    if (!in.atEnd())
        return std::nullopt;
    // The range check for hour, minute and second happens here: "24:00" and "7:60" are refused.
    const QTime time(*hour, *minute, second, millisecond);
    if (!time.isValid())
        return std::nullopt;
    return std::make_pair(date, time);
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
    // Midnight is compared to the millisecond, so half a second past it already shows a time.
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
    const auto read = readDateTime(text);
    if (!read)
        return std::nullopt;
    return QDateTime(read->first, read->second);
}

std::optional<QDateTime> DateTimeText::parseUtc(QStringView text)
{
    const auto read = readDateTime(text);
    if (!read)
        return std::nullopt;
    // Attaching UTC keeps the fields as read; as local time, an hour skipped in spring could not
    // be represented.
    return QDateTime(read->first, read->second, Qt::UTC);
}

} // namespace spotmira
