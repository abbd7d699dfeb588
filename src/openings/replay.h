#pragma once

#include "openings/opening_detector.h"
#include "view/alert_log.h"
#include "view/refresh_engine.h"

#include <QDate>
#include <QMap>

#include <atomic>
#include <functional>
#include <optional>

namespace spotmira {

class ClickHouseClient;
class HistoryStore;
class QueryBudget;
struct HistorySpot;

// The opening rules of the alert controls in effect: the VHF window, the far distance and
// the SNR threshold when "SNR Alert" is ticked.
OpeningRules openingRulesOf(const RefreshSettings &settings);

// What replaying found: each alert that would have fired, at the time it would have.
struct ReplayAlert {
    // UTC seconds.
    qint64 time = 0;
    QString text;
    bool opening = false;
};

// The alert rules in effect run over fetches of the past, by the live program's own code: a
// single band's refresh with its alert rows offered to an alert list, and the opening
// detector. Each alert line new to the list, and each opening announced, is one alert.
class Replay {
public:
    Replay(const RefreshSettings &settings, const OpeningDetector::Settings &openings);

    // One fetch's spots (newest first, as a listing), handled at `at` (UTC).
    void feed(const QList<Spot> &spots, const QDateTime &at);
    // The end of the range: openings the clock has passed end.
    void finish(const QDateTime &at);

    const QList<ReplayAlert> &alerts() const { return m_fired; }
    const OpeningDetector &detector() const { return m_detector; }
    // How many alerts each UTC day had.
    static QMap<QDate, int> perDay(const QList<ReplayAlert> &alerts);

private:
    void takeEvents(const QList<OpeningDetector::Event> &events, qint64 at);

    RefreshSettings m_settings;
    bool m_singleBand;
    AlertList m_alerts;
    OpeningDetector m_detector;
    QList<ReplayAlert> m_fired;
};

// A stretch of the past replayed as fetches `stepMinutes` apart: the fetch at the end of each
// step brings the spots of that step. `band` is the band selector's text ("All": every band).
struct ReplayRange {
    QString band;
    // UTC seconds, `to` excluded.
    qint64 from = 0;
    qint64 to = 0;
    int stepMinutes = 5;
};

// Feeds the spots of `range` to `replay` step by step, spots given oldest first. Steps
// without spots are left out: they change nothing.
class ReplaySteps {
public:
    ReplaySteps(const ReplayRange &range, Replay &replay) : m_range(range), m_replay(replay) {}
    void add(Spot spot, qint64 time);
    // Feeds the last step.
    void flush();

private:
    ReplayRange m_range;
    Replay &m_replay;
    qint64 m_step = -1;
    QList<Spot> m_spots;
};

// The spot of a history spot, as wspr.live's reader makes it of the same row; none for a
// value out of its column's range.
std::optional<Spot> spotOf(const HistorySpot &spot);

// The query asking wspr.live for a page of the spots of a band (or all bands) in [from, to):
// filtered by time and band on the server, only the columns a spot line needs, oldest first,
// at most `rows` rows, in an order fixed by every column, so that a second cut by the page's
// end comes whole on the next page.
QString replayPageQuery(const QString &band, qint64 from, qint64 to, int rows);
// The page of `rows` rows after the first `offset` of the single second `second`: for a
// second that holds more rows than a page.
QString replaySecondQuery(const QString &band, qint64 second, qint64 offset, int rows);

// How far a paged replay has come: on its `page`th query, of about `pagesAbout` (none
// before the first page's answer tells how dense the range is), with `spots` so far.
struct ReplayProgress {
    QString server;
    int page = 0;
    int pagesAbout = 0;
    qint64 spots = 0;
};
QString progressText(const ReplayProgress &progress);

// How the server's part is asked for: a page at a time, within the server's published
// limits (wspr.live: at most 100,000 rows a query, about 5 s between queries, about 1,000
// queries a day). An answer larger than a page is read over as many pages as it takes.
struct ReplayPaging {
    static constexpr int PublishedPageRows = 100000;
    static constexpr int PublishedPauseMs = 5000;
    // What wspr.live cuts an answer to once the day's queries pass its budget: a page of
    // this many rows may be cut, and is continued.
    static constexpr int ServerCutRows = 10000;

    int pageRows = PublishedPageRows;
    int pauseMs = PublishedPauseMs;
    // Milliseconds of a steady clock, and a wait of so many milliseconds that ends early
    // once the replay is stopped; none: the system's steady clock and a real wait.
    std::function<qint64()> now;
    std::function<void(int ms)> wait;
    // The daily budget each query is taken from; none: not counted.
    QueryBudget *budget = nullptr;
    // When the last query to the server left (`now`'s milliseconds, 0: none yet), shared by
    // the replays one after another, so that a new replay keeps the pause after the last.
    std::atomic<qint64> *lastSent = nullptr;
    // Told before each page is asked for (on the replay's thread).
    std::function<void(const ReplayProgress &)> progress;
};

struct ReplayResult {
    QList<ReplayAlert> alerts;
    QMap<QDate, int> perDay;
    // Spots replayed from the history file and from the ClickHouse server.
    qint64 storedSpots = 0;
    qint64 liveSpots = 0;
    // The server's name as the summary tells it, when it was asked for the part before the
    // history file; empty when it was not asked.
    QString server;
    // Why the server's part is missing or cut short (the pages before are replayed); the
    // history file's part is replayed all the same.
    QString liveFailure;
    // The pages the server answered; a failure came on the page after them.
    int livePages = 0;
    // Rows of the server's answer left out for a value out of its column's range.
    qint64 liveDropped = 0;
    // Why the history file's part is missing or cut short.
    QString storeFailure;
    // Spots of an answer dated more than MaxSecondsAhead after the range's end (the clock's
    // time, `clock`), left out.
    qint64 aheadSpots = 0;
    qint64 clock = 0;
    // The replay was stopped before its end: what it has is what it found until then.
    bool stopped = false;
};

// Replays the spots of a server's tab-separated answer that lie in `range` ([from, to), UTC
// seconds), counting them and the rows left out in `result`; a garbage answer sets
// `result.liveFailure` and replays nothing. The answer is read a slice at a time, twice
// (checked, then replayed), so that no more than a slice's spots are held at once.
// Rows from `until` on (within the range) are passed over uncounted: a later page brings them.
void replayAnswer(const QByteArray &body, std::pair<qint64, qint64> range, ReplaySteps &steps,
                  ReplayResult &result, const std::atomic_bool *stop = nullptr,
                  std::optional<qint64> until = std::nullopt);

// The ClickHouse server a replay asks for the part before the history file, and the name
// its summary gives it.
struct ReplayServer {
    // Not explicit: a client alone is wspr.live.
    ReplayServer(const ClickHouseClient *server = nullptr,
                 const QString &serverName = QStringLiteral("wspr.live"))
        : client(server), name(serverName)
    {
    }
    const ClickHouseClient *client;
    QString name;
};

// Replays `range`: the part before the history file's oldest spot of the band from the
// server (when one is given), the rest from the file (`store`, none without history). The
// file's part is replayed whatever became of the server's. A set `stop` ends the transfer,
// the reading and the replay within a tenth of a second, and the result says so.
// The server's part is read in pages (`paging`), each page's spots replayed before the next
// is asked for.
ReplayResult replayHistory(HistoryStore *store, const ReplayServer &live, const ReplayRange &range,
                           const RefreshSettings &settings,
                           const OpeningDetector::Settings &openings,
                           const std::atomic_bool *stop = nullptr, const ReplayPaging &paging = {});

// The one line that tells a replay's result: how many alerts, from how many spots of the
// file and of the server, each failure with its reason, alerts per day.
QString replaySummary(const ReplayResult &result);

} // namespace spotmira
