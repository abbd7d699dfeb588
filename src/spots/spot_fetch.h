#pragma once

#include "spots/spot_line.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>

namespace spotmira {

class HttpGetter;
struct RunContext;

namespace SpotQuery {

QString activityPath();
// The listing's path and query for the band selector's text, as it stands.
QString listingPath(const QString &band, bool sortByKm, bool historical, const QString &callSign);
// The activity page's count: 0 for a single line, else the line count minus 1.
int activityCount(const QStringList &pageLines);
// Only an activity count above this lets the listing be requested.
constexpr int ActivityThreshold = 200;

struct NextUpdate {
    QDateTime time;
    int instance;
};

// When the next scheduled update is due after a fetch that ended at `lastRetrieval`,
// spread across the minute by instance number: instance 1 on the whole minute, 2 at
// 20.4 s, 3 at 40.2 s; a higher instance becomes 0 and waits 6 hours; 0 is not moved.
NextUpdate nextUpdate(const QDateTime &lastRetrieval, int intervalMinutes, int instance,
                      const QDateTime &now);

} // namespace SpotQuery

struct FetchRequest {
    // Host and optional ":port" of the WSPRnet server.
    QString host;
    QString band;
    bool sortByKm = false;
    bool historical = false;
    QString callSign;
};

struct FetchedPages {
    int activityCount = 0;
    bool listingRequested = false;
    // The listing's lines when its request succeeded.
    std::optional<QStringList> listing;
};

// Talks to the WSPRnet server: the activity test, then the listing, saving the raw pages
// to the spot report files and logging each step.
class SpotFetcher {
public:
    using Log = std::function<void(const QString &)>;

    SpotFetcher(HttpGetter &http, const RunContext &context, Log log)
        : m_http(http), m_context(context), m_log(std::move(log))
    {
    }

    FetchedPages requestPages(const FetchRequest &request);

    // Parses a listing of at least 3 lines into `spots` and saves them to the ".csv" report
    // when they are at least 2. Returns whether the page was parsed (not "no posts").
    bool parseListing(const FetchedPages &pages, SpotList &spots);

private:
    void save(const QString &path, const QStringList &lines);

    HttpGetter &m_http;
    const RunContext &m_context;
    Log m_log;
};

} // namespace spotmira
