#include "openings/replay.h"

#include "acquisition/wspr_live.h"
#include "history/clickhouse_client.h"
#include "history/history_spot.h"
#include "history/history_store.h"
#include "openings/query_budget.h"
#include "platform/date_time_text.h"
#include "platform/memory.h"
#include "platform/plain_text.h"
#include "spots/band_table.h"

#include <chrono>
#include <climits>
#include <thread>

namespace spotmira {

OpeningRules openingRulesOf(const RefreshSettings &s)
{
    // minSnr stays empty while the SNR alert is off, so paths then count at any SNR.
    OpeningRules rules;
    rules.vhfMinKm = s.minDistance();
    rules.vhfMaxKm = s.maxDistance();
    rules.farKm = s.farDistance();
    if (s.snrAlert)
        rules.minSnr = s.snrThreshold();
    return rules;
}

// A selector that names no single band leaves m_singleBand false; feed() then skips the row alerts
// and runs just the opening detector.
Replay::Replay(const RefreshSettings &settings, const OpeningDetector::Settings &openings)
    : m_settings(settings), m_singleBand(BandTable::ofSelector(settings.band) != nullptr)
{
    // The refresh reads "MyCall" mode from the band the listing was asked for.
    m_settings.lastFetchBand = settings.band;
    m_detector.setSettings(openings);
    m_detector.setRules(openingRulesOf(settings));
}

void Replay::feed(const QList<Spot> &spots, const QDateTime &at)
{
    if (m_singleBand) {
        const SingleBandResult result =
            refreshSingleBand(std::make_shared<const QList<Spot>>(spots), m_settings, at);
        QStringList added;
        recordAlertRows(m_alerts, result.rows, m_settings.band, m_settings.far,
                        m_settings.farAllBands, m_settings.linesMax, &added);
        for (const QString &line : std::as_const(added)) {
            const qsizetype comma = line.indexOf(QLatin1Char(','));
            const auto time = DateTimeText::parseUtc(QStringView(line).left(comma));
            m_fired << ReplayAlert{time ? time->toSecsSinceEpoch() : at.toSecsSinceEpoch(),
                                   alertInWords(line), false};
        }
    }
    takeEvents(m_detector.feed(spots, at), at.toSecsSinceEpoch());
}

void Replay::finish(const QDateTime &at)
{
    takeEvents(m_detector.advance(at), at.toSecsSinceEpoch());
}

void Replay::takeEvents(const QList<OpeningDetector::Event> &events, qint64 at)
{
    for (const OpeningDetector::Event &event : events) {
        if (event.announce && event.kind == OpeningDetector::Event::Kind::Opened)
            m_fired << ReplayAlert{at, event.opening.openedText(), true};
    }
}

QMap<QDate, int> Replay::perDay(const QList<ReplayAlert> &alerts)
{
    // Days are counted in UTC, and a day without alerts has no entry rather than a zero.
    QMap<QDate, int> days;
    for (const ReplayAlert &alert : alerts)
        ++days[QDateTime::fromSecsSinceEpoch(alert.time, Qt::UTC).date()];
    return days;
}

void ReplaySteps::add(Spot spot, qint64 time)
{
    const qint64 length = qint64(m_range.stepMinutes) * 60;
    const qint64 step = (time - m_range.from) / length;
    if (step != m_step)
        flush();
    m_step = step;
    m_spots << std::move(spot);
}

void ReplaySteps::flush()
{
    // Makes the first add() and repeated calls harmless, since there is nothing to hand over yet.
    if (m_spots.isEmpty())
        return;
    // A listing is newest first.
    std::reverse(m_spots.begin(), m_spots.end());
    // The fetch time is the end of the step, so no spot in it lies in the future: step 2 of 600
    // seconds from 1000 is fed at 2800.
    const qint64 at = m_range.from + (m_step + 1) * qint64(m_range.stepMinutes) * 60;
    m_replay.feed(m_spots, QDateTime::fromSecsSinceEpoch(at, Qt::UTC));
    m_spots.clear();
}

std::optional<Spot> spotOf(const HistorySpot &spot)
{
    // By wspr.live's own rule: a history spot becomes the spot that a fetch from wspr.live
    // would have brought, made from its values, and the alert rules read it as they read that.
    return WsprLive::spotOf({spot.time, spot.hertz, spot.snr, spot.drift, spot.power, spot.distance,
                             spot.txSign, spot.txLoc, spot.rxSign, spot.rxLoc},
                            spot.source);
}

namespace {

constexpr auto ReplayColumns = "toUnixTimestamp(time), tx_sign, frequency, snr, drift, tx_loc, "
                               "power, rx_sign, rx_loc, distance";

QString bandWhere(const QString &band)
{
    return band == QLatin1String("All") ? QString()
                                        : QStringLiteral(" AND ") + WsprLive::bandCondition(band);
}

// Every column a row is told by: two pages of the same second never split rows that differ,
// and identical rows are interchangeable.
constexpr auto PageOrder =
    "time, tx_sign, rx_sign, frequency, snr, drift, tx_loc, power, rx_loc, distance";

} // namespace

QString replayPageQuery(const QString &band, qint64 from, qint64 to, int rows)
{
    return QStringLiteral("SELECT %1 FROM wspr.rx WHERE time >= toDateTime(%2) AND time < "
                          "toDateTime(%3)%4 ORDER BY %5 LIMIT %6 FORMAT TSV")
        .arg(QLatin1String(ReplayColumns))
        .arg(from)
        .arg(to)
        .arg(bandWhere(band), QLatin1String(PageOrder))
        .arg(rows);
}

QString replaySecondQuery(const QString &band, qint64 second, qint64 offset, int rows)
{
    // "LIMIT offset, count": the form every ClickHouse server since the oldest in use reads.
    return QStringLiteral("SELECT %1 FROM wspr.rx WHERE time = toDateTime(%2)%3 ORDER BY %4 "
                          "LIMIT %5, %6 FORMAT TSV")
        .arg(QLatin1String(ReplayColumns))
        .arg(second)
        .arg(bandWhere(band), QLatin1String(PageOrder))
        .arg(offset)
        .arg(rows);
}

QString progressText(const ReplayProgress &progress)
{
    const QString of = progress.pagesAbout > 0
                           ? QStringLiteral(" of about %1").arg(progress.pagesAbout)
                           : QString();
    return QStringLiteral("Replaying from %1: page %2%3, %4 spots so far")
        .arg(progress.server)
        .arg(progress.page)
        .arg(of, groupedNumber(int(std::min<qint64>(progress.spots, INT_MAX))));
}

namespace {

// Why the rows read from a server's answer are not its spots; empty when they are (no rows
// included: a range without spots).
QString answerFailure(const QByteArray &body, const WsprLive::Answer &read)
{
    if (!read.failure.isEmpty())
        return read.failure;
    if (!read.spots.isEmpty())
        return {};
    if (read.dropped > 0)
        return QStringLiteral("none of the answer's %1 rows could be read").arg(read.dropped);
    return body.trimmed().isEmpty() ? QString() : WsprLive::tableFailure(body);
}

// Whether an answer is JSON: the replay asks for tab-separated values, which are read row
// by row and can stop at any row; a JSON document is parsed whole first, which no stop
// could cut short.
bool isJson(const QByteArray &body)
{
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c == '{' || c == '[';
    }
    return false;
}

// The whole rows of `body` a slice of about `SliceBytes` at a time: a month's answer holds
// millions of rows, whose spot lines would take many times the answer's own size at once.
constexpr qsizetype SliceBytes = 1 << 20;

template <typename Each> void forEachSlice(const QByteArray &body, Each each)
{
    for (qsizetype from = 0; from < body.size();) {
        // To the end of the first line after a slice's length, or of the answer.
        const qsizetype lineEnd =
            from + SliceBytes < body.size() ? body.indexOf('\n', from + SliceBytes) : -1;
        const qsizetype end = lineEnd < 0 ? body.size() : lineEnd + 1;
        if (!each(QByteArray::fromRawData(body.constData() + from, end - from)))
            return;
        from = end;
    }
}

} // namespace

void replayAnswer(const QByteArray &body, std::pair<qint64, qint64> range, ReplaySteps &steps,
                  ReplayResult &result, const std::atomic_bool *stop, std::optional<qint64> until)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    WsprLive::ReadLimits limits;
    limits.cancelled = stop;
    // First the whole answer is checked, a slice at a time, keeping no spot: a garbage answer
    // is a failure, and none of its rows is replayed.
    WsprLive::Answer checked;
    qsizetype spots = 0;
    forEachSlice(body, [&](const QByteArray &slice) {
        const WsprLive::Answer read = WsprLive::readAnswer(slice, limits);
        checked.failure = read.failure;
        checked.dropped += read.dropped;
        spots += read.spots.size();
        return checked.failure.isEmpty() && !stopped();
    });
    if (stopped())
        return;
    if (spots > 0)
        checked.spots << Spot();
    result.liveFailure = answerFailure(body, checked);
    if (!result.liveFailure.isEmpty())
        return;
    result.liveDropped = checked.dropped;
    forEachSlice(body, [&](const QByteArray &slice) {
        WsprLive::Answer read = WsprLive::readAnswer(slice, limits);
        // The range ends at the clock's time: a server's row beyond it by more than the
        // clocks' leeway is a fault, not a spot.
        result.aheadSpots += dropSpotsAheadOfClock(read.spots, result.clock);
        for (Spot &spot : read.spots) {
            if (stopped())
                return false;
            // A server's rows outside the range asked for are not its answer.
            const qint64 seconds = spot.time().value_or(-1);
            if (seconds < range.first - range.first % 60 || seconds >= range.second) {
                ++result.liveDropped;
                continue;
            }
            if (until && seconds >= *until)
                continue;
            steps.add(std::move(spot), seconds);
            ++result.liveSpots;
        }
        return true;
    });
}

namespace {

qint64 rowsOf(const QByteArray &body)
{
    if (body.isEmpty())
        return 0;
    return body.count('\n') + (body.endsWith('\n') ? 0 : 1);
}

// The time of a row (its first column), none when it has none.
std::optional<qint64> rowTime(QByteArrayView row)
{
    const qsizetype tab = row.indexOf('\t');
    bool ok = false;
    const qint64 seconds = row.first(tab < 0 ? row.size() : tab).toLongLong(&ok);
    return ok ? std::optional(seconds) : std::nullopt;
}

std::optional<qint64> firstRowTime(const QByteArray &body)
{
    return rowTime(QByteArrayView(body));
}

std::optional<qint64> lastRowTime(const QByteArray &body)
{
    const QByteArrayView rows = QByteArrayView(body).chopped(body.endsWith('\n') ? 1 : 0);
    return rowTime(rows.sliced(rows.lastIndexOf('\n') + 1));
}

void waitStopping(int ms, const std::atomic_bool *stop)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !(stop && stop->load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The server's part, [range.from, to), a page at a time: a page that comes back full (or
// at the size the server cuts answers to) may have cut its last second short, so that
// second is asked for again from its start by the next page; a second fuller than a page
// is read by offset. Each page's spots are replayed before the next is asked for, so no
// more than a page is held at once. A failing page ends the server's part; the pages before
// stay replayed.
void replayPages(const ReplayServer &live, const ReplayRange &range, qint64 to, ReplaySteps &steps,
                 ReplayResult &result, const std::atomic_bool *stop, const ReplayPaging &paging)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    const std::function<qint64()> now = paging.now ? paging.now : steadyMs;
    const std::function<void(int)> wait =
        paging.wait ? paging.wait
                    : std::function<void(int)>([stop](int ms) { waitStopping(ms, stop); });
    const QDate day = QDateTime::fromSecsSinceEpoch(result.clock, Qt::UTC).date();
    const int rows = std::max(1, paging.pageRows);
    const auto failed = [&result](const QString &why) { result.liveFailure = why; };
    qint64 cursor = range.from;
    // A second holding more rows than a page, and how many of its rows are replayed.
    bool crowding = false;
    qint64 crowded = 0;
    qint64 offset = 0;
    std::optional<qint64> lastSent;
    if (paging.lastSent && paging.lastSent->load() != 0)
        lastSent = paging.lastSent->load();
    int pagesAbout = 0;
    while (cursor < to && !stopped()) {
        if (lastSent) {
            const qint64 left = *lastSent + paging.pauseMs - now();
            if (left > 0)
                wait(int(left));
            if (stopped())
                return;
        }
        QString spent;
        if (paging.budget && !paging.budget->take(day, &spent)) {
            failed(spent);
            return;
        }
        if (paging.progress)
            paging.progress({live.name, result.livePages + 1, pagesAbout, result.liveSpots});
        lastSent = now();
        if (paging.lastSent)
            paging.lastSent->store(*lastSent);
        const ClickHouseAnswer answer =
            live.client->read(crowding ? replaySecondQuery(range.band, crowded, offset, rows)
                                       : replayPageQuery(range.band, cursor, to, rows),
                              stop);
        if (!answer.ok) {
            // A stopped transfer is no failure of the server's.
            if (!stopped())
                failed(answer.error);
            return;
        }
        if (isJson(answer.body)) {
            failed(QStringLiteral("the answer is JSON, not the tab-separated values asked for"));
            return;
        }
        const qint64 count = rowsOf(answer.body);
        const bool cut = count >= rows || count == ReplayPaging::ServerCutRows;
        const std::optional<qint64> last = cut ? lastRowTime(answer.body) : std::nullopt;
        if (cut && !crowding && !last) {
            failed(QStringLiteral("the last row of a page has no time"));
            return;
        }
        // A server that does not keep to a page's bounds would be asked for the same page
        // again and again.
        if (cut && !crowding &&
            (*last < cursor || (*last == cursor && firstRowTime(answer.body) != last))) {
            failed(QStringLiteral("the server's pages do not move on past %1 UTC (it does not "
                                  "keep to the page's time range)")
                       .arg(QDateTime::fromSecsSinceEpoch(cursor, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
            return;
        }
        if (crowding && count > rows) {
            failed(QStringLiteral("the server answered %1 rows to a page of %2 (it does not "
                                  "keep to the page's limit)")
                       .arg(count)
                       .arg(rows));
            return;
        }
        ReplayResult page;
        page.clock = result.clock;
        // The rows of a cut page's last second come again with the next page.
        const bool oneSecond = cut && !crowding && firstRowTime(answer.body) == last;
        replayAnswer(answer.body, {range.from, to}, steps, page, stop,
                     cut && !crowding ? last : std::nullopt);
        result.liveSpots += page.liveSpots;
        result.liveDropped += page.liveDropped;
        result.aheadSpots += page.aheadSpots;
        if (!page.liveFailure.isEmpty()) {
            failed(page.liveFailure);
            return;
        }
        if (stopped())
            return;
        ++result.livePages;
        if (crowding) {
            offset += count;
            if (!cut) {
                cursor = crowded + 1;
                crowding = false;
            }
        } else if (!cut) {
            cursor = to;
        } else if (oneSecond) {
            crowding = true;
            crowded = *last;
            offset = 0;
        } else {
            cursor = *last;
        }
        // The pages still to come, at the density of the range read so far.
        const qint64 covered = (crowding ? crowded : cursor) - range.from;
        if (covered > 0 && cursor < to)
            pagesAbout = int(std::max<qint64>(
                result.livePages + 1,
                (qint64(result.livePages) * (to - range.from) + covered - 1) / covered));
        // The page's answer and the spots made of it are freed: memory stays at a page's.
        releaseFreedMemory();
    }
}

} // namespace

ReplayResult replayHistory(HistoryStore *store, const ReplayServer &live, const ReplayRange &range,
                           const RefreshSettings &settings,
                           const OpeningDetector::Settings &openings, const std::atomic_bool *stop,
                           const ReplayPaging &paging)
{
    const auto stopped = [stop] { return stop && stop->load(); };
    ReplayResult result;
    result.clock = range.to;
    Replay replay(settings, openings);
    ReplaySteps steps(range, replay);
    const std::optional<int> band =
        range.band == QLatin1String("All") ? std::nullopt : HistoryBand::ofSelector(range.band);
    const std::optional<qint64> oldest = store ? store->oldest(band) : std::nullopt;
    const qint64 storedFrom = std::clamp(oldest.value_or(range.to), range.from, range.to);

    if (live.client && storedFrom > range.from && !stopped()) {
        result.server = live.name;
        replayPages(live, range, storedFrom, steps, result, stop, paging);
    }
    // The answer and the spots made of it are freed: the memory goes back to the system.
    releaseFreedMemory();

    if (store && !stopped()) {
        result.storeFailure = store->scan(band, storedFrom, range.to, [&](const HistorySpot &spot) {
            if (stopped())
                return false;
            if (std::optional<Spot> made = spotOf(spot))
                steps.add(std::move(*made), spot.time);
            ++result.storedSpots;
            return true;
        });
    }
    result.stopped = stopped();
    if (!result.stopped) {
        steps.flush();
        replay.finish(QDateTime::fromSecsSinceEpoch(range.to, Qt::UTC));
    }
    result.alerts = replay.alerts();
    result.perDay = Replay::perDay(result.alerts);
    return result;
}

QString replaySummary(const ReplayResult &result)
{
    QString sources = QStringLiteral("%1 spots from the history file").arg(result.storedSpots);
    if (!result.server.isEmpty()) {
        const QString why = withoutControlCharacters(result.liveFailure);
        if (result.liveFailure.isEmpty())
            sources += QStringLiteral(", %1 from %2").arg(result.liveSpots).arg(result.server);
        else if (result.livePages == 0)
            sources += QStringLiteral("; %1 failed: %2").arg(result.server, why);
        else
            // The pages before the failing one are replayed.
            sources += QStringLiteral(", %1 from %2; %2 failed on page %3: %4")
                           .arg(result.liveSpots)
                           .arg(result.server)
                           .arg(result.livePages + 1)
                           .arg(why);
    }
    if (result.liveDropped > 0)
        sources += QStringLiteral("; %1 rows of the answer left out").arg(result.liveDropped);
    if (result.aheadSpots > 0)
        sources += QStringLiteral("; %1 spots dated after this computer's clock left out")
                       .arg(result.aheadSpots);
    QString summary = result.stopped ? QStringLiteral("Replay stopped: %1 alerts until then (%2)")
                                     : QStringLiteral("%1 alerts (%2)");
    summary = summary.arg(result.alerts.size()).arg(sources);
    if (!result.storeFailure.isEmpty())
        summary += QStringLiteral(". Not complete: the history file: ") +
                   withoutControlCharacters(result.storeFailure);
    QStringList days;
    for (auto it = result.perDay.cbegin(); it != result.perDay.cend(); ++it)
        days << QStringLiteral("%1: %2").arg(it.key().toString(Qt::ISODate)).arg(it.value());
    if (!days.isEmpty())
        summary += QStringLiteral(". Per day: ") + days.join(QStringLiteral(", "));
    return summary;
}

} // namespace spotmira
