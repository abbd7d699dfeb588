/*
 * Turns fetches, clock ticks and settings changes into steps queued on one lane, where they run in
 * order against the shared detector. Each step's events and a copy of its openings come back in a
 * continuation that replaces `m_listed` and emits the signals. Fetches that arrive before `prime`
 * collect in `m_waiting`; `feedHistory` then queues the history and those fetches as a single
 * step, so the detector meets the older spots first.
 */
#include "openings/openings_controller.h"

#include "acquisition/acquisition.h"
#include "history/history_spot.h"
#include "platform/clock.h"
#include "spots/band_table.h"

namespace spotmira {

// The initialisers lean on the order of declaration: `m_detector` exists before its settings are
// read, and `m_jobs` before it gives out the lane.
OpeningsController::OpeningsController(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_settings(m_detector->settings()), m_lane(m_jobs.newLane())
{
}

OpeningsController::~OpeningsController()
{
    // Closed while the members still stand, since steps and continuations hold `this`.
    m_jobs.close();
}

void OpeningsController::setSettings(const OpeningDetector::Settings &settings)
{
    // This copy lets `settings()` answer without touching the detector, which belongs to the lane.
    m_settings = settings;
    queue(
        [settings](OpeningDetector &detector) {
            detector.setSettings(settings);
            return QList<OpeningDetector::Event>();
        },
        false, false);
}

QList<ToldOpening> OpeningsController::told() const
{
    // Once the lane is idle the detector is read here, no step running beside.
    m_lane.waitUntilDone();
    return m_detector->told();
}

void OpeningsController::restoreTold(const QList<ToldOpening> &told)
{
    queue(
        [told](OpeningDetector &detector) {
            detector.restoreTold(told);
            return QList<OpeningDetector::Event>();
        },
        false, false);
}

const Opening *OpeningsController::find(qint64 id) const
{
    // The pointer returned points into `m_listed`, so it holds only until the next continuation
    // replaces the list.
    for (const Opening &opening : m_listed) {
        if (opening.id == id)
            return &opening;
    }
    return nullptr;
}

void OpeningsController::queue(Step step, bool withControls, bool alwaysChanged)
{
    // The callbacks are asked here, on the caller's side, and only their values travel with the
    // step. Without a rules callback the detector keeps the rules it has.
    std::optional<OpeningRules> rules;
    bool announcing = true;
    if (withControls) {
        if (m_rules)
            rules = m_rules();
        announcing = !m_announcing || m_announcing();
    }
    // Counted before queuing, so `isBusy` already holds when the step starts; taken back below if
    // the lane refuses it.
    ++m_queued;
    const std::shared_ptr<OpeningDetector> detector = m_detector;
    const bool queued = m_lane.queue(
        [this, detector, step = std::move(step), rules, announcing, withControls,
         alwaysChanged](const std::atomic_bool &cancelled) -> BackgroundJobs::Continuation {
            if (cancelled)
                return {};
            if (withControls) {
                if (rules)
                    detector->setRules(*rules);
                detector->setAnnouncing(announcing);
            }
            auto events = std::make_shared<const QList<OpeningDetector::Event>>(step(*detector));
            auto listed = std::make_shared<const QList<Opening>>(detector->listed());
            return [this, events, listed, alwaysChanged] {
                // The count and the list are brought up to date before any signal, so a slot that
                // calls `listed` or `find` sees the state this step left.
                --m_queued;
                m_listed = *listed;
                handle(*events);
                if (alwaysChanged || !events->isEmpty())
                    emit changed();
            };
        });
    if (!queued)
        --m_queued;
}

void OpeningsController::prime(const QList<HistorySpot> &spots)
{
    if (m_historyRead)
        return;
    // Set even for an empty history, which also lets the fetches through.
    m_historyRead = true;
    m_history = spots;
    // The stored values are in effect by the first fetch: the history is fed then.
    if (!m_waiting.isEmpty())
        feedHistory();
}

void OpeningsController::feedHistory()
{
    m_primed = true;
    // Every spot read counts, however old: a path older than W pairs with a newer one as in
    // any fetch, and an opening under way may have begun hours ago.
    QList<BandPath> paths;
    for (const HistorySpot &spot : std::exchange(m_history, {})) {
        // The table is asked in MHz: 14097100 Hz becomes 14.0971. A spot outside its bands is
        // skipped.
        const Band *band = BandTable::ofFrequency(double(spot.hertz) / 1e6);
        if (!band)
            continue;
        BandPath entry;
        entry.band = band;
        entry.path = {spot.time,  spot.txSign,   spot.txLoc, spot.rxSign,
                      spot.rxLoc, spot.distance, spot.snr,   std::nullopt};
        paths << entry;
    }
    const QDateTime now = m_clock.nowUtc();
    const QList<Spots> waiting = std::exchange(m_waiting, {});
    queue(
        [paths, waiting, now](OpeningDetector &detector) {
            // One `now` serves the history and the waiting fetches, which follow in the order they
            // came.
            QList<OpeningDetector::Event> events = detector.feedPaths(paths, now, true);
            for (const Spots &spots : waiting)
                events += detector.feed(*spots, now);
            return events;
        },
        true, true);
}

void OpeningsController::onFetch(const FetchResult &result)
{
    if (!result.ok)
        return;
    if (!m_historyRead) {
        m_waiting << result.spots;
        return;
    }
    // The first good fetch after an early `prime` joins the history's step instead of going alone.
    if (!m_primed) {
        m_waiting << result.spots;
        feedHistory();
        return;
    }
    const QDateTime now = m_clock.nowUtc();
    queue([spots = result.spots,
           now](OpeningDetector &detector) { return detector.feed(*spots, now); },
          true, true);
}

void OpeningsController::advance()
{
    // The time is taken when queuing, so a wait on the lane does not shift it.
    const QDateTime now = m_clock.nowUtc();
    queue([now](OpeningDetector &detector) { return detector.advance(now); }, false, false);
}

void OpeningsController::handle(const QList<OpeningDetector::Event> &events)
{
    for (const OpeningDetector::Event &event : events) {
        // An event not marked for announcing emits neither signal, though it still counts towards
        // `changed`.
        if (!event.announce)
            continue;
        if (event.kind == OpeningDetector::Event::Kind::Opened)
            emit announce(event.opening.openedText());
        else
            emit closed(event.opening.closedText());
    }
}

} // namespace spotmira
