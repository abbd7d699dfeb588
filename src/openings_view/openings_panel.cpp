/*
 * Connects the main program to the opening detection: fetches pass on to the controller, and the
 * history's recent spots are asked for first to prime it. Work on the history's store is handed
 * over as a callback, and its answers come back as queued calls guarded by weak pointers, so that
 * the panel's state and the window are touched from the event loop. A replay copies everything it
 * needs when it starts and shares just two atomics with the panel: its stop flag and the time of
 * the last query. The static functions at the end turn an opening into what the map draws.
 */
#include "openings_view/openings_panel.h"

#include "acquisition/acquisition.h"
#include "history/clickhouse_client.h"
#include "history/history_controller.h"
#include "history/history_spot.h"
#include "history/history_store.h"
#include "openings/openings_controller.h"
#include "openings/query_budget.h"
#include "openings/replay.h"
#include "openings_view/openings_window.h"
#include "platform/clock.h"

#include <QDir>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace spotmira {

OpeningsPanel::OpeningsPanel(const Clock &clock, HistoryController *history,
                             const QString &wsprLiveAddress,
                             std::function<RefreshSettings()> settings, QWidget *parent,
                             HistoryRead read)
    : QObject(parent), m_clock(clock), m_history(history), m_wsprLiveAddress(wsprLiveAddress),
      m_settings(std::move(settings)), m_parent(parent),
      m_budgetPath(QDir::current().filePath(QueryBudget::fileName())),
      m_lastQuery(std::make_shared<std::atomic<qint64>>(0))
{
    // Registered so that an Opening can travel as a signal argument through a queued connection.
    qRegisterMetaType<Opening>();
    m_controller = new OpeningsController(clock, this);
    // Handed over as a function, so each call reads the alert controls as they stand at that
    // moment.
    m_controller->setRules([this] { return openingRulesOf(m_settings()); });
    if (read == HistoryRead::Now)
        readHistory();
}

OpeningsPanel::~OpeningsPanel()
{
    // The running replay holds its own share of the flag, so it still sees the stop after the
    // panel is gone.
    stopReplay();
}

void OpeningsPanel::stopReplay()
{
    // Null until the first replay; setting the flag of a replay already finished has no effect.
    if (m_replayStop)
        m_replayStop->store(true);
}

OpeningsWindow *OpeningsPanel::window() const
{
    return m_window;
}

void OpeningsPanel::onFetch(const FetchResult &result)
{
    // Must come before the fetch is passed on; after the first call it returns at once.
    readHistory();
    m_controller->onFetch(result);
}

void OpeningsPanel::readHistory()
{
    // Set before the read starts, so a second call returns even while the first answer is still on
    // its way.
    if (std::exchange(m_historyAsked, true))
        return;
    // Without history the controller is still primed, with an empty list.
    if (!m_history) {
        m_controller->prime({});
        return;
    }
    // Asked for before the first fetch is stored, so that the history holds only what came
    // before this start. Only what the detector can use is read: the window's minutes, and
    // the spots far enough (and strong enough) to count, chosen by the file itself.
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    // A value outside 1 to 240 is pulled to the nearer end: 500 minutes become 240, a look back of
    // 14,400 seconds.
    const int minutes = std::clamp(m_controller->settings().minutes, 1, MaxOpeningMinutes);
    const qint64 from = now - qint64(minutes) * 60;
    const OpeningRules rules = openingRulesOf(m_settings());
    HistoryStore::PathFilter filter;
    filter.vhfHertz = qint64(OpeningRules::VhfLowMHz * 1e6);
    filter.vhfMinKm = rules.vhfMinKm;
    filter.vhfMaxKm = rules.vhfMaxKm;
    filter.farKm = rules.farKm;
    filter.minSnr = rules.minSnr;
    QPointer<OpeningsController> controller = m_controller;
    m_history->withStore([controller, from, now, filter](HistoryStore *store) {
        QList<HistorySpot> spots;
        // Without a store the list stays empty and is delivered all the same. The upper bound lies
        // a minute past the clock.
        if (store)
            store->scanPaths(from, now + 60, filter, [&spots](const HistorySpot &spot) {
                spots << spot;
                return true;
            });
        // Queued, so that the controller is primed from its own thread's event loop; it is checked
        // again there, as it may have gone in between.
        QMetaObject::invokeMethod(
            controller.data(),
            [controller, spots] {
                if (controller)
                    controller->prime(spots);
            },
            Qt::QueuedConnection);
    });
}

void OpeningsPanel::open()
{
    if (!m_window) {
        m_window = new OpeningsWindow(m_controller, m_parent);
        // The id is looked up again on each click; an opening no longer found emits nothing.
        connect(m_window, &OpeningsWindow::openingChosen, this, [this](qint64 id) {
            if (const Opening *opening = m_controller->find(id))
                emit openingChosen(*opening);
        });
        connect(m_window, &OpeningsWindow::replayRequested, this, &OpeningsPanel::replay);
        connect(m_window, &OpeningsWindow::replayStopRequested, this, &OpeningsPanel::stopReplay);
    }
    m_window->refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void OpeningsPanel::replay(int hours)
{
    // Settings, range and rules are copied here, so changing a control during the run doesn't
    // alter it.
    const RefreshSettings settings = m_settings();
    ReplayRange range;
    range.band = settings.band;
    range.to = m_clock.nowUtc().toSecsSinceEpoch();
    range.from = range.to - qint64(hours) * 3600;
    // At least one minute, so that a zero interval can't give steps of no length.
    range.stepMinutes = std::max(1, settings.intervalMinutes);
    const OpeningDetector::Settings openings = m_controller->settings();
    // The server chosen in the History window, else wspr.live.
    const QString own = m_history ? m_history->serverAddress() : QString();
    // The stored login goes with the user's own server; wspr.live gets a default one.
    const ClickHouseLogin login =
        m_history && !own.isEmpty() ? m_history->serverLogin() : ClickHouseLogin{};
    const QString address = own.isEmpty() ? m_wsprLiveAddress : own;
    const QString name = own.isEmpty() ? QStringLiteral("wspr.live") : own;
    // Each replay has its own stop: a stopped one leaves the next to run.
    stopReplay();
    m_replayStop = std::make_shared<std::atomic_bool>(false);
    QPointer<OpeningsPanel> self = this;
    const bool wsprLive = own.isEmpty();
    const auto work = [self, range, settings, openings, address, login, name, wsprLive,
                       budgetPath = m_budgetPath, lastSent = m_lastQuery,
                       stop = m_replayStop](HistoryStore *store) {
        const ClickHouseClient live(address, login);
        // wspr.live's published limits: pages of 100,000 rows, 5 s apart, from a daily
        // budget kept in the data folder. The user's own server is only paged.
        QueryBudget budget(budgetPath);
        ReplayPaging paging;
        // A bare pointer into the shared value; the callback's captured `lastSent` keeps it alive
        // for the whole run.
        paging.lastSent = lastSent.get();
        if (wsprLive)
            paging.budget = &budget;
        else
            paging.pauseMs = 0;
        paging.progress = [self](const ReplayProgress &progress) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, progress] {
                    if (self && self->m_window)
                        self->m_window->showProgress(progress);
                },
                Qt::QueuedConnection);
        };
        // An empty address gives a server without a client, so just the history file is replayed.
        const ReplayResult result =
            replayHistory(store, address.isEmpty() ? ReplayServer() : ReplayServer(&live, name),
                          range, settings, openings, stop.get(), paging);
        QMetaObject::invokeMethod(
            self.data(),
            [self, result] {
                if (!self)
                    return;
                // The window may have gone by now; `replayFinished` is emitted even so.
                if (self->m_window)
                    self->m_window->showReplay(result);
                emit self->replayFinished();
            },
            Qt::QueuedConnection);
    };
    // Without history the replay runs right here and blocks until done; its progress and result
    // are still queued and arrive afterwards.
    if (m_history)
        m_history->withStore(work);
    else
        work(nullptr);
}

// A path whose locators don't both resolve to a position is left out, so the list can be shorter
// than the opening's paths.
QVector<MapSpot> OpeningsPanel::mapPaths(const Opening &opening)
{
    QVector<MapSpot> spots;
    for (const OpeningPath &path : opening.paths) {
        const auto from = locatorCentre(path.txGrid);
        const auto to = locatorCentre(path.rxGrid);
        if (!from || !to)
            continue;
        MapSpot spot;
        spot.from = *from;
        spot.to = *to;
        spot.time = QDateTime::fromSecsSinceEpoch(path.time, Qt::UTC)
                        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        spot.reported = path.tx;
        spot.grid = path.txGrid;
        spot.reporter = path.rx;
        spot.reporterGrid = path.rxGrid;
        spot.km = path.km;
        spot.snr = path.snr;
        spots << spot;
    }
    return spots;
}

// Paths without a midpoint are skipped, so an index here need not match the one in `paths`.
QVector<GeoPoint> OpeningsPanel::midpoints(const Opening &opening)
{
    QVector<GeoPoint> points;
    for (const OpeningPath &path : opening.paths) {
        if (path.midpoint)
            points << GeoPoint{path.midpoint->first, path.midpoint->second};
    }
    return points;
}

QString OpeningsPanel::caption(const Opening &opening)
{
    // Gives the start's time without its date: a start at 14:05 with 6 paths ends in "since 14:05
    // UTC, 6 paths".
    return QStringLiteral("%1 %2 since %3 UTC, %4 paths")
        .arg(
            opening.band, opening.regions,
            QDateTime::fromSecsSinceEpoch(opening.start, Qt::UTC).toString(QStringLiteral("HH:mm")))
        .arg(opening.paths.size());
}

} // namespace spotmira
