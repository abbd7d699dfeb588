/*
 * Runs the user's own spot sources and spreads what they hear. Each source feeds the hub; new
 * spots go from there to the history, the openings, the beacon watch and the reach watch, while a
 * change of the hub's spots refreshes the grid. Changed settings replace a source by removing the
 * one of that name and starting another. Finished fetches give the reach watch the listings it
 * needs beside the decodes.
 */
#include "shell/receiver_link.h"

#include "acquisition/acquisition.h"
#include "history_view/history_panel.h"
#include "notify/alert_controller.h"
#include "openings_view/openings_panel.h"
#include "platform/clock.h"
#include "receiver/all_wspr_follower.h"
#include "receiver/pskr_feed.h"
#include "receiver/wsjtx_listener.h"
#include "settings/setup_panel.h"
#include "shell/acquisition_view.h"
#include "shell/ticker.h"
#include "view/spot_view_controller.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMap>

namespace spotmira {

// The parts are copied, but most are references, so the objects behind them must outlive this
// link. The hub and the reach watch are its children and go with it.
ReceiverLink::ReceiverLink(const Parts &parts)
    : QObject(parts.parent), m_parts(parts), m_hub(new ReceiverHub(parts.clock, this)),
      m_reach(new ReachWatch(parts.clock, this))
{
    connect(m_hub, &ReceiverHub::arrived, this, &ReceiverLink::onArrived);
    connect(m_hub, &ReceiverHub::spotsChanged, this, &ReceiverLink::showSpots);
    // Decodes from a recording are only counted in the log here; they reach neither the history
    // nor the alerts.
    connect(m_hub, &ReceiverHub::offAirArrived, this, [this](const ReceivedSpots &spots) {
        m_parts.log(QStringLiteral("Receiver: %1 decodes played from a recording, kept apart")
                        .arg(spots.size()));
    });
    connect(m_hub, &ReceiverHub::sourceStateChanged, this,
            [this](const QString &name, const QString &state) {
                m_parts.log(QStringLiteral("Receiver ") + name + QStringLiteral(": ") + state);
            });
    connect(&m_parts.acquisition, &Acquisition::fetchFinished, this, &ReceiverLink::onFetch);
    connect(m_reach, &ReachWatch::changed, &m_parts.status, &AcquisitionView::showReach);
    connect(m_reach, &ReachWatch::alert, this, [this](const ReachAlert &alert) {
        // The alert is raised in the program first, then passed on to whoever listens to this
        // link.
        m_parts.alerts.raiseReceiverAlert(alert.text());
        emit reachAlert(alert);
    });
    connect(&m_parts.setup, &SetupPanel::wsjtxAddressChanged, this, &ReceiverLink::useWsjtxAddress);
    connect(&m_parts.setup, &SetupPanel::allWsprFileChanged, this, &ReceiverLink::useAllWsprFile);
    connect(m_parts.setup.pskrFeedBox, &QCheckBox::toggled, this, &ReceiverLink::usePskrFeed);
    connect(m_parts.setup.myCall, &QLineEdit::editingFinished, this, &ReceiverLink::useReporter);
    connect(&m_parts.ticker, &Ticker::minuteMark, this, [this] {
        m_hub->prune();
        m_reach->check();
    });
}

void ReceiverLink::removeSources()
{
    // The list is emptied before the first source is stopped, so anything called during a stop
    // finds no sources left. An entry whose object is already gone is skipped.
    for (const Added &added : std::exchange(m_sources, {})) {
        if (!added.source)
            continue;
        added.stop();
        // Deletion waits for the event loop, so a source still in the middle of a signal is not
        // destroyed under it.
        added.source->deleteLater();
    }
}

void ReceiverLink::removeSource(const QString &name)
{
    // Going from the back keeps the indexes still to be visited valid: taking out entry 2 of 0 to
    // 3 moves only entry 3, which has been seen.
    for (qsizetype i = m_sources.size() - 1; i >= 0; --i) {
        // A copy, because removeAt() destroys the entry in the list while its stop function is
        // still needed.
        const Added added = m_sources.at(i);
        if (added.name != name)
            continue;
        m_sources.removeAt(i);
        if (added.source) {
            added.stop();
            added.source->deleteLater();
        }
    }
}

void ReceiverLink::useWsjtxAddress(const QString &address)
{
    const QString name = QStringLiteral("WSJT-X");
    // The old listener is stopped before a new one starts, and an empty address ends here with
    // none.
    removeSource(name);
    if (!address.isEmpty())
        addSource(new WsjtxListener(address, m_parts.clock), name);
}

namespace {

const QString AllWsprName = QStringLiteral("ALL_WSPR.TXT");
const QString PskrName = QStringLiteral("PSK Reporter");

} // namespace

void ReceiverLink::useAllWsprFile(const QString &path)
{
    // The path is kept even when empty, so useReporter() can repeat the present choice.
    m_allWsprFile = path;
    removeSource(AllWsprName);
    const Reporter reporter = currentReporter();
    m_reporter = reporter;
    if (path.isEmpty())
        return;
    auto *follower = new AllWsprFollower(path, reporter.call, reporter.grid);
    // The clock must be set before addSource(), which starts the source at once.
    follower->setClock(&m_parts.clock);
    addSource(follower, AllWsprName);
}

void ReceiverLink::usePskrFeed(bool on)
{
    m_pskrFeed = on;
    removeSource(PskrName);
    // Remembers what the feed is started with, for the comparison in useReporter().
    m_reporter = currentReporter();
    if (!on)
        return;
    auto *feed = new PskrFeed(m_parts.pskrBroker, m_reporter.call, m_parts.caFile);
    feed->setClock(&m_parts.clock);
    addSource(feed, PskrName);
}

void ReceiverLink::useReporter()
{
    // The field reports the end of editing even when nothing changed; equal values must not
    // restart the sources.
    const Reporter reporter = currentReporter();
    if (reporter.call == m_reporter.call && reporter.grid == m_reporter.grid)
        return;
    // Both calls repeat the kept choice, so an empty path or a feed switched off stays off.
    useAllWsprFile(m_allWsprFile);
    usePskrFeed(m_pskrFeed);
}

ReceiverLink::Reporter ReceiverLink::currentReporter() const
{
    // The call is compared and used in capitals, " k1abc " as "K1ABC"; the grid is only trimmed,
    // and empty when no function supplies it.
    return {m_parts.setup.myCall->text().trimmed().toUpper(),
            m_parts.myGrid ? m_parts.myGrid().trimmed() : QString()};
}

void ReceiverLink::showSpots()
{
    m_parts.spotView.setReceivedSpots(m_hub->spots());
    m_parts.spotView.refresh();
}

void ReceiverLink::onArrived(const ReceivedSpots &fresh)
{
    // Each source's spots are stored as that source's, as a fetch's are.
    QMap<int, QList<Spot>> bySource;
    auto all = std::make_shared<QList<Spot>>();
    for (const ReceivedSpot &received : fresh) {
        // Spots of sources 0, 2 and 0 make two groups, and so two stored results of two spots and
        // one.
        bySource[int(received.spot.source())] << received.spot;
        *all << received.spot;
    }
    for (auto group = bySource.cbegin(); group != bySource.cend(); ++group) {
        FetchResult stored;
        stored.ok = true;
        stored.source = SpotSource(group.key());
        stored.spots = std::make_shared<const QList<Spot>>(group.value());
        m_parts.history.storeFetch(stored);
    }
    // The openings get all the spots as one result, without a source of its own since they may be
    // mixed.
    FetchResult heard;
    heard.ok = true;
    heard.spots = all;
    m_parts.openings.onFetch(heard);
    // The watch answers with a text only when there is something to announce.
    const QString heardAgain =
        m_parts.acquisition.beaconWatch().takeSpots(*all, m_parts.clock.nowUtc());
    if (!heardAgain.isEmpty())
        m_parts.alerts.raiseBeaconAlert(heardAgain);
    m_reach->takeDecodes(fresh);
    // The spots file holds the own spots of the refresh the new spots asked for.
    m_parts.spotView.saveMySpotsAfterRefreshes();
}

void ReceiverLink::onFetch(const FetchResult &result)
{
    // A failed fetch, or one made without asking for the listing, says nothing about what reached
    // WSPRnet and is left out.
    if (result.ok && result.listingRequested)
        m_reach->takeListing(result.spots, result.band);
}

} // namespace spotmira
