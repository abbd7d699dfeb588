#pragma once

#include "spots/spot_line.h"

#include <QDateTime>
#include <QStringList>

namespace spotmira {

namespace SpotQuery {

QString activityPath();
// The listing's path and query for the band selector's text, with the band text and the
// call sign percent-encoded.
QString listingPath(const QString &band, bool sortByKm, bool historical, const QString &callSign);
// The activity page's count: 0 for a single line, else the line count minus 1.
int activityCount(const QStringList &pageLines);
int activityCount(qsizetype pageLineCount);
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

// Where the spots come from; the numbers are the stored values (the source setting takes
// the first three, the history's source column all).
enum class SpotSource {
    Wsprnet = 0,
    WsprLive = 1,
    // WSPRnet, and wspr.live at once when WSPRnet fails.
    WsprnetThenWsprLive = 2,
    // Spots no fetch brought: a WSJT-X instance's decodes over UDP, the lines of
    // ALL_WSPR.TXT, PSK Reporter's MQTT feed.
    Wsjtx = 3,
    AllWspr = 4,
    Pskr = 5,
};

// The highest stored value of a spot's source.
inline constexpr int LastSpotSource = int(SpotSource::Pskr);

// A spot's source as the grid's "Source" column names it: "WSPRnet", "wspr.live", "wsjtx",
// "allwspr", "pskr".
QString spotSourceName(SpotSource source);

// The spot came from the user's own receiver or a live feed, not from a fetch.
inline bool isReceivedSource(SpotSource source)
{
    return source == SpotSource::Wsjtx || source == SpotSource::AllWspr ||
           source == SpotSource::Pskr;
}

struct FetchRequest {
    // Host and optional ":port" of the WSPRnet server.
    QString host;
    QString band;
    bool sortByKm = false;
    bool historical = false;
    QString callSign;
    SpotSource source = SpotSource::Wsprnet;
    // The full address of the wspr.live database's HTTP interface.
    QString wsprLiveAddress;

    QString activityAddress() const;
    QString listingAddress() const;
};

} // namespace spotmira
