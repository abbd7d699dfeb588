#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace spotmira {

// The program's date and time formats, in one place. Dates are "yyyy-mm-dd" with "-",
// times use ":"; the long time format is the region's (without a time zone). Every
// conversion between date-times and text that names no format goes through here.
class DateTimeText {
public:
    // "2026-12-15"
    static QString date(const QDate &date);
    // "07:05"
    static QString shortTime(const QTime &time);
    // The region's long time format, for example "07:05:09" or "7:05:09 AM".
    static QString longTime(const QTime &time);
    // Short date, one blank and long time; the time is left out at exactly midnight.
    static QString dateTime(const QDateTime &value);
    // Date, one blank and long time, always with the time (log time stamps).
    static QString stamp(const QDateTime &value);

    // The region's short date, one blank and the region's long time; the time is left
    // out at exactly midnight.
    static QString regionalDateTime(const QDateTime &value);

    // Reads "yyyy-mm-dd", optionally followed by blanks and "hh:mm[:ss[.zzz]]" with an
    // optional AM/PM marker. Blanks around the text are ignored; nothing else is.
    // The result is a local date-time with those fields.
    static std::optional<QDateTime> parse(const QString &text);
    // The same shapes read as a UTC date-time: for the UTC texts of spots and alerts, which
    // must never pass through the local zone (whose skipped spring hour has no times).
    static std::optional<QDateTime> parseUtc(QStringView text);

    // The locale whose formats give the regional texts; the system's unless a test sets one.
    static void setRegionalLocale(const QLocale &locale);
    static QLocale regionalLocale();
};

} // namespace spotmira
