#include "spots/spot_fetch.h"

#include "platform/http_getter.h"
#include "spots/run_context.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"

#include <QtDebug>

#include <cmath>

namespace spotmira {

namespace SpotQuery {

QString activityPath()
{
    return QStringLiteral("/drupal/wsprnet/activity");
}

QString listingPath(const QString &band, bool sortByKm, bool historical, const QString &callSign)
{
    const QString limit =
        historical ? QStringLiteral("&limit=5000") : QStringLiteral("&limit=1000");
    if (band == QLatin1String("All"))
        return QStringLiteral("/olddb.php?mode=html&limit=1000");
    if (band == QLatin1String("MyCall"))
        return QStringLiteral("/olddb?mode=html&band=all") + limit + QStringLiteral("&findcall=") +
               callSign + QStringLiteral("&findreporter=&sort=date");
    return QStringLiteral("/olddb.php?mode=html&band=") + band +
           (sortByKm ? QStringLiteral("&sort=distance") : QString()) + limit;
}

int activityCount(const QStringList &pageLines)
{
    return pageLines.size() == 1 ? 0 : int(pageLines.size()) - 1;
}

NextUpdate nextUpdate(const QDateTime &lastRetrieval, int intervalMinutes, int instance,
                      const QDateTime &now)
{
    const QDateTime due = lastRetrieval.addSecs(qint64(intervalMinutes) * 60);
    if (instance > 3)
        return {now.addSecs(6 * 3600), 0};
    if (instance == 0)
        return {due, 0};

    // Round the wall-clock time to the whole minute, halves to the even minute.
    const QTime time = due.time();
    const qint64 intoMinute = time.second() * 1000 + time.msec();
    QDateTime rounded(due.date(), QTime(time.hour(), time.minute()));
    if (intoMinute > 30000 || (intoMinute == 30000 && time.minute() % 2 == 1))
        rounded = rounded.addSecs(60);
    const qint64 offsetMs = instance == 2 ? 20400 : instance == 3 ? 40200 : 0;
    return {rounded.addMSecs(offsetMs), instance};
}

} // namespace SpotQuery

void SpotFetcher::save(const QString &path, const QStringList &lines)
{
    QString error;
    if (!TextFile::writeLines(path, lines, &error))
        qWarning().noquote() << "Not saved:" << path << error;
}

FetchedPages SpotFetcher::requestPages(const FetchRequest &request)
{
    FetchedPages pages;
    const QString n = m_context.instanceText();
    const QString server = QStringLiteral("http://") + request.host;

    const QString activityAddress = server + SpotQuery::activityPath();
    m_log(n + QStringLiteral(" Activity test : ") + activityAddress);
    const HttpResponse activity = m_http.get(activityAddress);
    if (activity.ok) {
        const QStringList lines = TextFile::splitLines(activity.body);
        pages.activityCount = SpotQuery::activityCount(lines);
        if (pages.activityCount > 0)
            save(m_context.activityFile(), lines);
        m_log(n + QStringLiteral(" Activity result: ") + QString::number(pages.activityCount));
    } else {
        m_log(n + QStringLiteral(": HTTP error: ") + activity.error);
    }
    if (pages.activityCount <= SpotQuery::ActivityThreshold)
        return pages;

    pages.listingRequested = true;
    const QString listingAddress =
        server + SpotQuery::listingPath(request.band, request.sortByKm, request.historical,
                                        request.callSign);
    m_log(n + QStringLiteral(": ") + listingAddress);
    const HttpResponse listing = m_http.get(listingAddress);
    if (!listing.ok) {
        m_log(n + QStringLiteral(": HTTP error: ") + listing.error);
        return pages;
    }
    const QStringList lines = TextFile::splitLines(listing.body);
    if (lines.size() >= 2) {
        save(m_context.reportTxtFile(), lines);
        save(m_context.reportHtmFile(), lines);
    }
    m_log(n + QStringLiteral(" Get-HTTP result: ") + QString::number(lines.size() - 1));
    pages.listing = lines;
    return pages;
}

bool SpotFetcher::parseListing(const FetchedPages &pages, SpotList &spots)
{
    bool parsed = false;
    if (pages.listing && pages.listing->size() >= 3)
        parsed = ParseSpotTable(*pages.listing, spots) == SpotTableOutcome::Parsed;
    if (spots.size() >= 2)
        save(m_context.reportCsvFile(), spots);
    return parsed;
}

} // namespace spotmira
