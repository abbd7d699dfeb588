/*
 * Fetches WSPR spots from WSPRnet or wspr.live and looks up the computer's public address, leaving
 * requests, parsing and report files to background jobs. Each job takes copies of what it needs
 * and hands back a plain struct; a second callback then changes the members, logs and emits the
 * signals. A WSPRnet fetch asks for the activity page first and the listing after it, and may fall
 * back to wspr.live when either fails. One fetch runs at a time, with m_request and m_result as
 * its shared state, and its end passes through finishFetch(), which sets the next update and
 * releases a queued follow-up. Pauses asked for by a server are kept per host and port and are
 * looked at before a request and in the schedule.
 */
#include "acquisition/acquisition.h"

#include "acquisition/wspr_live.h"
#include "net/http_client.h"
#include "net/public_address.h"
#include "platform/background_jobs.h"
#include "platform/clock.h"
#include "platform/date_time_text.h"
#include "platform/http_getter.h"
#include "spots/run_context.h"
#include "spots/spot_table_parser.h"
#include "spots/text_file.h"

#include <QUrl>

namespace spotmira {

// A report file the worker wrote, and the failure when it could not.
struct SavedFile {
    QString path;
    QString error;
};

namespace {

// Report files are written by the worker that fetched their page, from its bytes, so that
// the window thread never waits for the disk; a cancelled fetch writes nothing more.
void saveFile(QList<SavedFile> &saved, const QString &path, const QByteArray &bytes,
              const std::atomic_bool &cancelled)
{
    // The flag is read once, before the write; a cancel that comes during the write does not stop
    // it.
    if (cancelled.load())
        return;
    SavedFile file{path, QString()};
    TextFile::writeBytes(path, bytes, &file.error);
    // A failed write is listed too, with its error, so that reportSaved() can tell of it.
    saved << file;
}

// What the activity job hands back. It is filled by position, so the order of the fields matters.
struct Activity {
    QString error; // empty when the page arrived
    int count = 0;
    QList<SavedFile> saved;
    long status = 0;
    QByteArray retryAfter;
};

// Holds either the address or, without one, the reason that the lookup reports.
struct EchoAnswer {
    std::optional<QString> address;
    QString failure;
};

// A page that neither holds spot rows nor says "No posts found!": a changed format, a portal
// or login page, or bytes that are no page at all.
const QString NoSpotTable =
    QStringLiteral("WSPRnet's page has no spot table (its format may have changed)");

// The server an address reaches, as its pauses are kept: host and port.
QString serverOf(const QString &address)
{
    const QUrl url(address);
    // A missing port becomes the scheme's usual one, so an https address with and without ":443"
    // shares one pause, whatever its path or query.
    return url.host() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == QLatin1String("https") ? 443 : 80));
}

} // namespace

// A result carries the band it was requested for, so one that arrives after a change of band can
// be told apart.
bool resultFitsBand(const FetchResult &result, const QString &bandNow)
{
    return result.band == bandNow;
}

// The listing as the worker leaves it: split, parsed and its report files written.
struct Acquisition::Listing {
    QString error; // empty when the page arrived
    qsizetype lineCount = 0;
    // Stays Parsed for a page too short to be parsed at all; "parsed" below is the field that
    // tells the two apart.
    SpotTableOutcome outcome = SpotTableOutcome::Parsed;
    bool parsed = false;
    // The page held spot rows, counted before those ahead of the clock were taken out.
    bool rows = false;
    QList<Spot> spots;
    // Spots taken out because they were dated too far after the clock; only logged.
    qsizetype ahead = 0;
    QList<SavedFile> saved;
    long status = 0;
    QByteArray retryAfter;
};

// The wspr.live answer as the worker leaves it: read into spots, the ".csv" file written.
struct Acquisition::LiveAnswer {
    QString error; // empty when the answer arrived
    WsprLive::Answer answer;
    QList<SavedFile> saved;
    long status = 0;
    QByteArray retryAfter;
    // Spots dated after the clock, taken out.
    qsizetype ahead = 0;
};

// The ".csv" report of a fetch's spot list.
static void saveSpotList(QList<SavedFile> &saved, const QString &path, const QList<Spot> &spots,
                         const std::atomic_bool &cancelled)
{
    // One spot or none writes nothing, so an earlier report is left as it is.
    if (spots.size() >= 2)
        saveFile(saved, path, TextFile::joinLines(linesOf(spots)), cancelled);
}

Acquisition::Acquisition(HttpGetter &http, const Clock &clock, RunContext &context, Log log,
                         QObject *parent)
    : QObject(parent), m_http(http), m_clock(clock), m_context(context), m_log(std::move(log)),
      m_jobs(new BackgroundJobs(this))
{
}

Acquisition::~Acquisition() = default;

// Asks the echo service for the public address. A call during a running lookup, or after
// cancellation, is dropped without a signal.
void Acquisition::lookUpPublicAddress(const QString &localAddress, const QString &echoAddress)
{
    if (m_lookingUp || m_jobs->isCancelled())
        return;
    m_log(m_context.instanceText() + QStringLiteral(": L_IP: ") + localAddress);
    // With only the loopback address no request is made: an address found earlier still counts as
    // success, otherwise the last failure is reported again.
    if (localAddress == QLatin1String("127.0.0.1")) {
        finishLookup(isUsablePublicAddress(m_publicAddress), m_lookupFailure);
        return;
    }
    // The job captures the getter and not this object, so the worker touches no member; the getter
    // must outlive the job.
    HttpGetter &http = m_http;
    const bool started = m_jobs->run<EchoAnswer>(
        [&http, echoAddress](const std::atomic_bool &cancelled) {
            const HttpResponse answer = http.get(echoAddress, {MaxEchoBytes, &cancelled});
            if (!answer.ok)
                return EchoAnswer{std::nullopt, answer.error};
            EchoAnswer echo{addressFromEchoAnswer(answer.body), QString()};
            // The request itself succeeded here, so there is no HTTP error to pass on and the
            // failure needs its own text.
            if (!echo.address)
                echo.failure = QStringLiteral("the answer is not an address");
            return echo;
        },
        [this](EchoAnswer echo) {
            // Cleared first, because finishLookup() emits busyChanged with this flag.
            m_lookingUp = false;
            if (echo.address) {
                m_publicAddress = *echo.address;
                finishLookup(true, QString());
                return;
            }
            m_log(m_context.instanceText() + QStringLiteral(": IPLookup error: ") + echo.failure);
            // A failed lookup keeps the address found before. If that one is usable the lookup
            // still ends as a success and the failure text is dropped, though it has been logged.
            finishLookup(isUsablePublicAddress(m_publicAddress), echo.failure);
        });
    if (!started)
        return;
    // Set only once the job has started. The result callback must come later than this line, or
    // the flag would stay set for good.
    m_lookingUp = true;
    emit busyChanged(m_fetching, m_lookingUp);
}

void Acquisition::finishLookup(bool ok, const QString &failure)
{
    m_lookupFailure = ok ? QString() : failure;
    emit busyChanged(m_fetching, m_lookingUp);
    emit lookupFinished(ok, m_lookupFailure);
    m_log(m_context.instanceText() + QStringLiteral(": E_IP: ") + m_publicAddress);
}

// After this, fetch() refuses any source but wspr.live alone; the source that falls back to
// wspr.live is refused as well.
void Acquisition::setOffline()
{
    m_offLine = true;
    m_publicAddress = QStringLiteral("127.0.0.1");
}

// Starts a fetch. True means that it was started or that a follow-up was queued; false means that
// nothing was begun and no fetchFinished will come of this call.
bool Acquisition::fetch(const FetchRequest &request)
{
    if (m_jobs->isCancelled())
        return false;
    if (m_fetching) {
        // Only the wish is kept, not this request: several calls during one fetch give a single
        // followUpRequested, and its receiver makes the new request.
        queueFollowUp();
        return true;
    }
    // Off line WSPRnet is not asked; wspr.live is asked regardless. Whether the echo service
    // answered does not matter: WSPRnet's activity test shows whether it can be reached.
    if (request.source != SpotSource::WsprLive && m_offLine)
        return false;

    // Both members are filled before the start, since the request functions below read them. The
    // fresh result also clears listingRequested for this fetch.
    m_request = request;
    m_result = FetchResult();
    m_result.band = request.band;
    const bool started =
        request.source == SpotSource::WsprLive ? requestWsprLive() : requestActivity();
    if (!started)
        return false;
    // Set after the start, which is why a request function must not end the fetch before it
    // returns; see failLater().
    m_fetching = true;
    emit busyChanged(m_fetching, m_lookingUp);
    return true;
}

// First step of a WSPRnet fetch: a small test page that must be long enough before the listing is
// asked for.
bool Acquisition::requestActivity()
{
    const QString address = m_request.activityAddress();
    if (const QString held = heldReason(address, QStringLiteral("WSPRnet")); !held.isEmpty()) {
        // Counts as started although nothing is sent. Failing at once would run finishFetch()
        // before fetch() sets m_fetching, and the object would then stay busy.
        failLater([this, held] { wsprnetFailed(held); });
        return true;
    }
    m_log(m_context.instanceText() + QStringLiteral(" Activity test : ") + address);
    HttpGetter &http = m_http;
    const QString file = m_context.activityFile();
    return m_jobs->run<Activity>(
        [&http, address, file](const std::atomic_bool &cancelled) {
            const HttpResponse page = http.get(address, {MaxPageBytes, &cancelled});
            if (!page.ok)
                return Activity{page.error, 0, {}, page.status, page.retryAfter};
            qsizetype lines = 0;
            const QByteArray joined = TextFile::joinLines(page.body, lines);
            Activity activity{QString(), SpotQuery::activityCount(lines), {}, page.status, {}};
            // The file is written for any page with a count above 0, even one that then falls
            // short of the threshold.
            if (activity.count > 0)
                saveFile(activity.saved, file, joined, cancelled);
            return activity;
        },
        [this, address](Activity activity) {
            const QString n = m_context.instanceText();
            QString failure;
            if (!activity.error.isEmpty()) {
                m_log(n + QStringLiteral(": HTTP error: ") + activity.error);
                // The pause must be noted before the failure is handled, because finishFetch()
                // works out the next update from it.
                noteRetryAfter(address, activity.status, activity.retryAfter);
                failure = activity.error;
            } else {
                reportSaved(activity.saved);
                m_log(n + QStringLiteral(" Activity result: ") + QString::number(activity.count));
            }
            // A failed request, whose count stayed 0, ends here together with a page that is too
            // short; an HTTP error already found is kept as the reason.
            if (activity.count <= SpotQuery::ActivityThreshold) {
                if (failure.isEmpty())
                    failure = QStringLiteral("WSPRnet's activity page is too short "
                                             "(%1 lines): WSPRnet is not answering in full")
                                  .arg(activity.count + 1);
                wsprnetFailed(failure);
                return;
            }
            requestListing();
        });
}

void Acquisition::noteListingRequest()
{
    // A fetch that falls back from the listing to wspr.live comes here twice; the signal is
    // emitted for the first request only.
    if (m_result.listingRequested)
        return;
    m_result.band = m_request.band;
    m_result.listingRequested = true;
    // The window may change the request's interval for this band before the schedule
    // reads it.
    emit listingRequested(m_request.band);
}

// Second step of a WSPRnet fetch, still under the same m_fetching: the worker reads the page,
// parses it and writes the reports.
void Acquisition::requestListing()
{
    noteListingRequest();
    const QString address = m_request.listingAddress();
    m_log(m_context.instanceText() + QStringLiteral(": ") + address);
    HttpGetter &http = m_http;
    const QStringList files = {m_context.reportTxtFile(), m_context.reportHtmFile(),
                               m_context.reportCsvFile()};
    // Read here, so that the worker does not touch the clock; spots are measured against the time
    // of the request, not of the answer.
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    m_jobs->run<Listing>(
        [&http, address, files, now](const std::atomic_bool &cancelled) {
            Listing listing;
            const HttpResponse page = http.get(address, {MaxPageBytes, &cancelled});
            if (!page.ok) {
                listing.error = page.error;
                listing.status = page.status;
                listing.retryAfter = page.retryAfter;
                return listing;
            }
            // The page is read as bytes: no text is made of a line the table does not hold.
            const QByteArray file = TextFile::joinLines(page.body, listing.lineCount);
            // A shorter page is not parsed and leaves no spots. With 2 lines, rows is false and
            // outcome still Parsed, so no file is written and onListing() reports a missing spot
            // table.
            if (listing.lineCount >= 3) {
                SpotList lines;
                listing.outcome = ParseSpotTable(QByteArrayView(page.body), lines);
                // Each row's line is read once, here, where the page's bytes were.
                SpotReader reader(SpotSource::Wsprnet);
                listing.spots.reserve(lines.size());
                for (QString &line : lines)
                    listing.spots << reader.read(std::move(line));
            }
            listing.parsed = listing.lineCount >= 3 && listing.outcome == SpotTableOutcome::Parsed;
            // Must be taken before the next step: a page whose spots are all ahead of the clock is
            // still a proper listing and ends as a success with no spots.
            listing.rows = !listing.spots.isEmpty();
            // A spot dated after the clock is a fault: no reader, report file included,
            // sees it.
            listing.ahead = dropSpotsAheadOfClock(listing.spots, now);
            // A page without a spot table replaces no report file. One text serves both
            // copies of the page.
            if (listing.rows || listing.outcome == SpotTableOutcome::NoPosts) {
                if (listing.lineCount >= 2) {
                    saveFile(listing.saved, files[0], file, cancelled);
                    saveFile(listing.saved, files[1], file, cancelled);
                }
                saveSpotList(listing.saved, files[2], listing.spots, cancelled);
            }
            return listing;
        },
        [this](Listing listing) { onListing(std::move(listing)); });
}

// Ends the WSPRnet path: an HTTP error or a page without a table goes to wsprnetFailed(), while a
// "no posts" page is delivered as a successful, empty list.
void Acquisition::onListing(Listing listing)
{
    const QString n = m_context.instanceText();
    if (!listing.error.isEmpty()) {
        m_log(n + QStringLiteral(": HTTP error: ") + listing.error);
        noteRetryAfter(m_request.listingAddress(), listing.status, listing.retryAfter);
        wsprnetFailed(listing.error);
        return;
    }
    m_log(n + QStringLiteral(" Get-HTTP result: ") + QString::number(listing.lineCount - 1));
    // Such a page replaces neither the spots shown nor the report files.
    if (!listing.rows && listing.outcome != SpotTableOutcome::NoPosts) {
        m_log(n + QStringLiteral(": Listing error: ") + NoSpotTable);
        wsprnetFailed(NoSpotTable);
        return;
    }
    logSpotsAhead(listing.ahead);
    reportSaved(listing.saved);
    // The list is moved into a shared constant one, so its receivers can hold it without copying;
    // nothing may read listing.spots after this.
    deliverSpots(std::make_shared<const QList<Spot>>(std::move(listing.spots)), listing.parsed);
}

void Acquisition::deliverSpots(Spots spots, bool parsed)
{
    m_result.ok = true;
    m_result.parsed = parsed;
    m_result.spots = std::move(spots);
    finishFetch(std::move(m_result));
}

// Where WSPRnet's failures meet: either the fetch ends here or, for the source with a fallback, it
// goes on to wspr.live.
void Acquisition::wsprnetFailed(const QString &reason)
{
    if (m_request.source != SpotSource::WsprnetThenWsprLive) {
        m_result.failure = reason;
        finishFetch(std::move(m_result));
        return;
    }
    // Kept apart from the final failure, so that a wspr.live failure can name both and a success
    // still shows why WSPRnet was passed over.
    m_result.wsprnetFailure = reason;
    // If no job could be started, no callback will come, so the fetch is ended here with WSPRnet's
    // reason.
    if (!requestWsprLive()) {
        m_result.failure = reason;
        finishFetch(std::move(m_result));
    }
}

// Asks wspr.live, either as the fetch's own source or as the fallback. True means that an outcome
// will follow later, also when the server is still being given its pause.
bool Acquisition::requestWsprLive()
{
    noteListingRequest();
    // The address with an empty query names the server for its pause, as scheduleAfterHolds() does
    // too.
    const QString server = WsprLive::address(m_request.wsprLiveAddress, QString());
    if (const QString held = heldReason(server, QStringLiteral("wspr.live")); !held.isEmpty()) {
        failLater([this, held] { wsprLiveFailed(held); });
        return true;
    }
    const QString query = WsprLive::query(m_request, m_clock.nowUtc());
    m_log(m_context.instanceText() + QStringLiteral(": wspr.live ") + m_request.wsprLiveAddress +
          QStringLiteral(" : ") + query);
    const QString address = WsprLive::address(m_request.wsprLiveAddress, query);
    HttpGetter &http = m_http;
    const qsizetype rows = WsprLive::rowLimit(m_request);
    const QString csvFile = m_context.reportCsvFile();
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    return m_jobs->run<LiveAnswer>(
        [&http, address, rows, csvFile, now](const std::atomic_bool &cancelled) {
            const HttpResponse answer = http.get(address, {MaxPageBytes, &cancelled});
            if (!answer.ok)
                return LiveAnswer{answer.error, {}, {}, answer.status, answer.retryAfter, 0};
            // Filled by position, in the order of LiveAnswer's fields; the row limit and the
            // cancel flag go to the reader.
            LiveAnswer live{QString(), WsprLive::readAnswer(answer.body, {rows, &cancelled}),
                            {},        answer.status,
                            {},        0};
            // An answer without rows must still be a table to count as "no spots".
            if (live.answer.failure.isEmpty() && live.answer.spots.isEmpty() &&
                live.answer.dropped == 0)
                live.answer.failure = WsprLive::tableFailure(answer.body);
            // Comes after the test for an empty answer, so that rows taken out here do not make a
            // proper table look like a missing one.
            live.ahead = dropSpotsAheadOfClock(live.answer.spots, now);
            // An answer that failed leaves the report file alone, even if some spots had been read
            // from it.
            if (live.answer.failure.isEmpty())
                saveSpotList(live.saved, csvFile, live.answer.spots, cancelled);
            return live;
        },
        [this, server](LiveAnswer answer) {
            // Noted before onWsprLive(), which may end the fetch and so set the schedule.
            if (!answer.error.isEmpty())
                noteRetryAfter(server, answer.status, answer.retryAfter);
            onWsprLive(std::move(answer));
        });
}

// Ends the wspr.live path. An HTTP error and an answer that could not be read both count as
// failure; rows left out are only logged.
void Acquisition::onWsprLive(LiveAnswer answer)
{
    const QString n = m_context.instanceText();
    QString failure = answer.error;
    if (!answer.error.isEmpty())
        m_log(n + QStringLiteral(": HTTP error: ") + answer.error);
    else if (!answer.answer.failure.isEmpty())
        m_log(n + QStringLiteral(": wspr.live error: ") + (failure = answer.answer.failure));
    if (!failure.isEmpty()) {
        wsprLiveFailed(failure);
        return;
    }
    if (answer.answer.dropped > 0)
        m_log(n +
              QStringLiteral(" wspr.live rows left out (a value out of range or of the "
                             "wrong type): ") +
              QString::number(answer.answer.dropped));
    logSpotsAhead(answer.ahead);
    m_log(n + QStringLiteral(" wspr.live result: ") + QString::number(answer.answer.spots.size()));
    // After a fallback the request still names both servers, so the result itself must say which
    // one gave the spots.
    m_result.source = SpotSource::WsprLive;
    reportSaved(answer.saved);
    deliverSpots(std::make_shared<const QList<Spot>>(std::move(answer.answer.spots)), true);
}

void Acquisition::logSpotsAhead(qsizetype count)
{
    if (count > 0)
        m_log(m_context.instanceText() +
              QStringLiteral(" Spots dated more than %1 minutes after this computer's clock "
                             "left out: %2")
                  .arg(MaxSecondsAhead / 60)
                  .arg(count));
}

// Ends the fetch with wspr.live's reason alone, or with both reasons when WSPRnet had failed
// before it.
void Acquisition::wsprLiveFailed(const QString &reason)
{
    m_result.failure =
        m_result.wsprnetFailure.isEmpty()
            ? reason
            : QStringLiteral("WSPRnet: %1; wspr.live: %2").arg(m_result.wsprnetFailure, reason);
    finishFetch(std::move(m_result));
}

QDateTime Acquisition::heldUntil(const QString &address) const
{
    // An unknown server gives an invalid time, which the callers read as "no pause".
    return m_holds.value(serverOf(address));
}

// Keeps the pause a server asked for. Statuses that do not ask to wait, and answers without a
// usable time, change nothing.
void Acquisition::noteRetryAfter(const QString &address, long status, const QByteArray &retryAfter)
{
    if (!HttpClient::asksToWait(status))
        return;
    const auto until = HttpClient::retryAfterTime(retryAfter, m_clock.nowUtc());
    if (!until)
        return;
    // A newer answer replaces the server's earlier time, even with a sooner one. An entry that has
    // run out may stay, since its readers compare it with the time at hand.
    m_holds.insert(serverOf(address), *until);
    m_log(m_context.instanceText() + QStringLiteral(": Retry-After: no request to ") +
          serverOf(address) + QStringLiteral(" before ") +
          until->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC"));
}

// Why a request must wait, or an empty text when it may be sent; at the very second the pause ends
// it may.
QString Acquisition::heldReason(const QString &address, const QString &server) const
{
    const QDateTime until = heldUntil(address);
    if (!until.isValid() || m_clock.nowUtc() >= until)
        return {};
    return QStringLiteral("%1 asked to wait until %2 UTC")
        .arg(server, DateTimeText::longTime(until.toUTC().time()));
}

// Reports a failure from the event loop, after the caller has returned, so that a fetch refused at
// once ends in the same order as one that was sent.
void Acquisition::failLater(const std::function<void()> &failure)
{
    QMetaObject::invokeMethod(
        this,
        [this, failure] {
            // cancel() may have come between the queuing and this call; the failure is then
            // dropped.
            if (!m_jobs->isCancelled() && m_fetching)
                failure();
        },
        Qt::QueuedConnection);
}

// Moves an update that falls within a server's pause to the pause's end. With a pause until 12:20,
// an update due at 12:10 moves to 12:20 and one due at 12:30 stays.
QDateTime Acquisition::scheduleAfterHolds(const QDateTime &next) const
{
    const QDateTime wsprnet = heldUntil(m_request.activityAddress());
    const QDateTime live = heldUntil(WsprLive::address(m_request.wsprLiveAddress, QString()));
    QDateTime first;
    switch (m_request.source) {
    case SpotSource::Wsprnet:
        first = wsprnet;
        break;
    case SpotSource::WsprLive:
        first = live;
        break;
    // With pauses until 12:20 and 12:15 the earlier, 12:15, counts; when only one server has a
    // pause the update is not moved.
    case SpotSource::WsprnetThenWsprLive:
        // Either server will do.
        if (wsprnet.isValid() && live.isValid())
            first = qMin(wsprnet, live);
        break;
    case SpotSource::Wsjtx:
    case SpotSource::AllWspr:
    case SpotSource::Pskr:
        // No fetch asks these.
        break;
    }
    if (!first.isValid() || (next.isValid() && next >= first))
        return next;
    // The schedule is kept in local time, as finishFetch() makes it.
    return first.toLocalTime();
}

// Ends a fetch, good or bad. The result is taken by value because a receiver of fetchFinished may
// call fetch() again, which resets m_result.
void Acquisition::finishFetch(FetchResult result)
{
    m_fetching = false;
    const QDateTime now = m_clock.nowLocal();
    // Failures count as attempts too, and setIntervalMinutes() reckons from here; only a success
    // moves the last retrieval.
    m_lastAttempt = now;
    if (result.ok)
        m_lastRetrieval = now;
    const auto next = SpotQuery::nextUpdate(now, m_intervalMinutes, m_context.instance, now);
    m_nextUpdate = scheduleAfterHolds(next.time);
    m_context.instance = next.instance;
    emit busyChanged(m_fetching, m_lookingUp);
    emit scheduleChanged();
    // Comes after the busy flag and the schedule are settled, so that receivers see the finished
    // state.
    emit fetchFinished(result);
    endRequest();
}

void Acquisition::endRequest()
{
    // If a receiver of fetchFinished has already begun another fetch, the follow-up waits for the
    // end of that one.
    if (m_fetching || !m_followUp || m_jobs->isCancelled())
        return;
    // Cleared before the signal: a receiver may start a fetch and queue a new follow-up, which
    // clearing afterwards would lose.
    m_followUp = false;
    emit followUpRequested();
}

void Acquisition::queueFollowUp()
{
    m_followUp = true;
}

void Acquisition::setIntervalMinutes(int minutes)
{
    m_intervalMinutes = minutes;
    // Before the first attempt there is nothing to reckon from; the minutes are only stored.
    if (!m_lastAttempt.isValid())
        return;
    // Counted from the last attempt, not from now: after an attempt at 12:00, changing to 10
    // minutes at 12:15 gives 12:10, which is already due.
    m_nextUpdate = scheduleAfterHolds(m_lastAttempt.addSecs(qint64(minutes) * 60));
    emit scheduleChanged();
}

// Without a schedule, as before the first fetch, an update is due at once unless something is
// running.
bool Acquisition::isDue(const QDateTime &now) const
{
    return !isBusy() && (!m_nextUpdate.isValid() || now >= m_nextUpdate);
}

// Stops the jobs and forgets the running work and any follow-up. It emits nothing itself, so a
// caller must not wait for fetchFinished.
void Acquisition::cancel()
{
    m_jobs->cancelAll();
    m_fetching = false;
    m_lookingUp = false;
    m_followUp = false;
}

bool Acquisition::waitForIdle(int milliseconds)
{
    return m_jobs->waitForAll(milliseconds);
}

void Acquisition::reportSaved(const QList<SavedFile> &saved)
{
    // Failed writes are announced as well; the error text is what tells them apart.
    for (const SavedFile &file : saved)
        emit fileWritten(file.path, file.error);
}

} // namespace spotmira
