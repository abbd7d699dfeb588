#include "spots/spot_fetch.h"

#include <QUrl>

#include <cmath>

namespace spotmira {

namespace SpotQuery {

QString activityPath()
{
    return QStringLiteral("/drupal/wsprnet/activity");
}

namespace {

// A query value as it must stand in the address: every character but the unreserved ones
// percent-encoded, so that no typed text adds a parameter ("&"), ends the query ("#") or
// changes a value ("%", "+").
QString queryValue(const QString &value)
{
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing: "A&B" becomes
    // "A%26B".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString listingPath(const QString &band, bool sortByKm, bool historical, const QString &callSign)
{
    const QString limit =
        historical ? QStringLiteral("&limit=5000") : QStringLiteral("&limit=1000");
    // "All" has one fixed address: the sort, the history flag and the call sign do not alter it,
    // and the limit stays 1000.
    if (band == QLatin1String("All"))
        return QStringLiteral("/olddb.php?mode=html&limit=1000");
    if (band == QLatin1String("MyCall"))
        return QStringLiteral("/olddb?mode=html&band=all") + limit + QStringLiteral("&findcall=") +
               queryValue(callSign) + QStringLiteral("&findreporter=&sort=date");
    return QStringLiteral("/olddb.php?mode=html&band=") + queryValue(band) +
           (sortByKm ? QStringLiteral("&sort=distance") : QString()) + limit;
}

int activityCount(const QStringList &pageLines)
{
    return activityCount(pageLines.size());
}

int activityCount(qsizetype pageLineCount)
{
    // 201 lines give 200, which is not yet above ActivityThreshold; 202 are needed.
    return pageLineCount == 1 ? 0 : int(pageLineCount) - 1;
}

NextUpdate nextUpdate(const QDateTime &lastRetrieval, int intervalMinutes, int instance,
                      const QDateTime &now)
{
    const QDateTime due = lastRetrieval.addSecs(qint64(intervalMinutes) * 60);
    // Counted from `now`, not from the last retrieval, and handed back as instance 0, so later
    // calls with that instance take the plain interval.
    if (instance > 3)
        return {now.addSecs(6 * 3600), 0};
    if (instance == 0)
        return {due, 0};

    // Round the wall-clock time to the whole minute, halves to the even minute.
    const QTime time = due.time();
    const qint64 intoMinute = time.second() * 1000 + time.msec();
    QDateTime rounded(due.date(), QTime(time.hour(), time.minute()));
    // 12:01:30.000 goes up to 12:02 and 12:02:30.000 down to 12:02. Adding seconds to the date and
    // time carries 23:59 into the next day.
    if (intoMinute > 30000 || (intoMinute == 30000 && time.minute() % 2 == 1))
        rounded = rounded.addSecs(60);
    // Added after rounding: for instance 3, a due time of 12:01:50 becomes 12:02:00, then
    // 12:02:40.2.
    const qint64 offsetMs = instance == 2 ? 20400 : instance == 3 ? 40200 : 0;
    return {rounded.addMSecs(offsetMs), instance};
}

} // namespace SpotQuery

QString spotSourceName(SpotSource source)
{
    switch (source) {
    // Both share the final return, as the fallback setting is named after its first source.
    case SpotSource::Wsprnet:
    case SpotSource::WsprnetThenWsprLive:
        break;
    case SpotSource::WsprLive:
        return QStringLiteral("wspr.live");
    case SpotSource::Wsjtx:
        return QStringLiteral("wsjtx");
    case SpotSource::AllWspr:
        return QStringLiteral("allwspr");
    case SpotSource::Pskr:
        return QStringLiteral("pskr");
    }
    return QStringLiteral("WSPRnet");
}

QString FetchRequest::activityAddress() const
{
    return QStringLiteral("http://") + host + SpotQuery::activityPath();
}

QString FetchRequest::listingAddress() const
{
    return QStringLiteral("http://") + host +
           SpotQuery::listingPath(band, sortByKm, historical, callSign);
}

} // namespace spotmira
