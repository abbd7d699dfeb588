#pragma once

#include "acquisition/beacon_watch.h"
#include "spots/spot.h"
#include "spots/spot_fetch.h"
#include "spots/spot_line.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

namespace spotmira {

class BackgroundJobs;
class Clock;
struct SavedFile;
class HttpGetter;
struct RunContext;

// What one fetch brought.
struct FetchResult {
    // The listing arrived; otherwise `failure` says why, and nothing of the view changes.
    bool ok = false;
    QString failure;
    // The band the fetch was asked for, failed or not.
    QString band;
    bool listingRequested = false;
    // The parse ran to its end (the page did not say "No posts found!").
    bool parsed = false;
    // Never null.
    Spots spots = std::make_shared<const QList<Spot>>();
    // Where the spots came from: WSPRnet or wspr.live.
    SpotSource source = SpotSource::Wsprnet;
    // Why WSPRnet failed when wspr.live stood in for it.
    QString wsprnetFailure;
};

// Whether a fetch's result belongs to the band chosen now: a result asked for another band
// (the band was switched while it ran) must not be shown under this band's layout and rules.
bool resultFitsBand(const FetchResult &result, const QString &bandNow);

// Spot acquisition: the public address lookup, the fetch's stages (activity test, listing,
// parse, report files, or the wspr.live query in their place or after a WSPRnet failure)
// and the update schedule. Every exchange runs off the window thread;
// each stage continues when its answer arrives, and the results come as signals. The lookup
// and the fetch run side by side: the address is only shown, WSPRnet's own activity test
// decides whether its listing is asked for. A fetch under way is never started twice:
// asking meanwhile queues one follow-up; a lookup asked for during one is not started.
class Acquisition : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString &)>;

    // Bounds of the answers: a larger one fails its request.
    static constexpr qint64 MaxPageBytes = 64LL * 1024 * 1024;
    static constexpr qint64 MaxEchoBytes = 1024;

    Acquisition(HttpGetter &http, const Clock &clock, RunContext &context, Log log,
                QObject *parent = nullptr);
    ~Acquisition() override;

    // Looks the public address up at the echo service when the local address is not the
    // loopback one.
    void lookUpPublicAddress(const QString &localAddress, const QString &echoAddress);
    QString publicAddress() const { return m_publicAddress; }
    // "/noip": the address check never asks the echo service.
    void setAddressLookup(bool on) { m_addressLookup = on; }
    bool looksUpAddress() const { return m_addressLookup; }
    // The network is gone: no WSPRnet fetch until an address check finds it again.
    void setOffline();
    // The reason of the last failed lookup, empty after a good one.
    QString lookupFailure() const { return m_lookupFailure; }

    // Starts a fetch; false when the machine is off line for it (nothing requested).
    bool fetch(const FetchRequest &request);
    // A lookup or fetch is under way.
    bool isBusy() const { return m_fetching || m_lookingUp; }
    bool isFetching() const { return m_fetching; }
    // Asks for one more fetch once the one under way ends (more asks add nothing).
    void queueFollowUp();

    // The update schedule: the interval in minutes, the last good retrieval and the next
    // update (invalid: due at once). A server that answered "wait" (429 or 503 with
    // Retry-After) gets no request before the time it named, and the next update is no
    // earlier than that while it is the server the fetch asks first.
    void setIntervalMinutes(int minutes);
    int intervalMinutes() const { return m_intervalMinutes; }
    QDateTime lastRetrieval() const { return m_lastRetrieval; }
    QDateTime lastAttempt() const { return m_lastAttempt; }
    QDateTime nextUpdate() const { return m_nextUpdate; }
    bool isDue(const QDateTime &now) const;
    // Until when (UTC) the server of `address` asked not to be asked; invalid when it did not.
    QDateTime heldUntil(const QString &address) const;

    // The source the next fetches ask.
    void setSource(SpotSource source) { m_source = source; }
    SpotSource source() const { return m_source; }
    // Starts a fetch of `request` from the chosen source, as fetch() does; "Historical"
    // serves this one fetch only (historicalSpent).
    bool update(FetchRequest request);
    // No fetch of the chosen source can run until the machine is on line again.
    bool waitsForNetwork() const;
    // The last address check, or the watcher, found the machine off line.
    bool isOffLine() const { return m_offLine; }
    // The periodic address check: a public address is looked up unless the machine has
    // only the loopback address.
    void checkAddress(const QString &localAddress, const QString &echoAddress);

    // The own-beacon watch reads the spots of every fetch and says when the call falls
    // silent or is heard again (beaconAlert).
    BeaconWatch &beaconWatch() { return m_beaconWatch; }
    // Watches `callSign` from now on (none: the watch is off).
    void watchBeacon(const QString &callSign);
    // Asks the watch about the silence (each minute).
    void checkBeacon();

    // Ends every transfer at once; no result is delivered after it and nothing starts.
    void cancel();
    // Waits at most `milliseconds` for cancelled transfers to end.
    bool waitForIdle(int milliseconds);

signals:
    void busyChanged(bool fetching, bool lookingUp);
    void lookupFinished(bool ok, const QString &failure);
    // The listing is about to be requested for `band`.
    void listingRequested(const QString &band);
    void fetchFinished(const FetchResult &result);
    void scheduleChanged();
    void followUpRequested();
    // A report file was written (empty error) or could not be.
    void fileWritten(const QString &path, const QString &error);
    // A fetch asked for the historical listing: that box has served its one fetch.
    void historicalSpent();
    void beaconAlert(const QString &text);

private:
    struct Listing;
    struct LiveAnswer;
    bool requestActivity();
    void requestListing();
    void onListing(Listing listing);
    // The fetch brought its spots: the ".csv" file and the result.
    void deliverSpots(Spots spots, bool parsed);
    // WSPRnet failed: wspr.live follows at once when the source says so.
    void wsprnetFailed(const QString &reason);
    bool requestWsprLive();
    void onWsprLive(LiveAnswer answer);
    void noteListingRequest();
    // Logs how many spots of an answer were dated after the clock (none: no line).
    void logSpotsAhead(qsizetype count);
    // wspr.live failed: the result says why, with WSPRnet's reason when it failed first.
    void wsprLiveFailed(const QString &reason);
    // The server of `address` asked for a pause: its time is kept and logged.
    void noteRetryAfter(const QString &address, long status, const QByteArray &retryAfter);
    // Why `address` may not be asked yet; empty when it may.
    QString heldReason(const QString &address, const QString &server) const;
    // Runs a stage's failure once the caller has returned, as an answer would.
    void failLater(const std::function<void()> &failure);
    // The next update, no earlier than the first server of the source may be asked.
    QDateTime scheduleAfterHolds(const QDateTime &next) const;
    void finishFetch(FetchResult result);
    void finishLookup(bool ok, const QString &failure);
    void endRequest();
    // The report files the worker wrote, each reported as written or not.
    void reportSaved(const QList<SavedFile> &saved);

    HttpGetter &m_http;
    const Clock &m_clock;
    RunContext &m_context;
    Log m_log;
    BackgroundJobs *m_jobs = nullptr;

    QString m_publicAddress;
    QString m_lookupFailure;
    bool m_addressLookup = true;
    bool m_lookingUp = false;
    bool m_fetching = false;
    bool m_followUp = false;
    FetchRequest m_request;
    FetchResult m_result;

    SpotSource m_source = SpotSource::Wsprnet;
    bool m_offLine = false;
    BeaconWatch m_beaconWatch;
    // The watch reads every fetch's spots.
    bool m_watchingBeacon = false;
    // What the fetch's worker found of the own beacon in its spots.
    std::optional<BeaconWatch::Newest> m_beaconNewest;

    // The servers (host and port) that asked for a pause, with its end (UTC).
    QHash<QString, QDateTime> m_holds;

    int m_intervalMinutes = 1;
    QDateTime m_lastRetrieval;
    QDateTime m_lastAttempt;
    QDateTime m_nextUpdate;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::FetchResult)
