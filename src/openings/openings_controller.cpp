#include "openings/openings_controller.h"

#include "acquisition/acquisition.h"
#include "history/history_spot.h"
#include "platform/clock.h"
#include "spots/band_table.h"

namespace spotmira {

OpeningsController::OpeningsController(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
}

void OpeningsController::setSettings(const OpeningDetector::Settings &settings)
{
    m_detector.setSettings(settings);
}

void OpeningsController::prime(const QList<HistorySpot> &spots)
{
    if (m_historyRead)
        return;
    m_historyRead = true;
    m_history = spots;
    // The stored values are in effect by the first fetch: the history is fed then.
    if (!m_waiting.isEmpty())
        feedHistory();
}

void OpeningsController::readControls()
{
    if (m_rules)
        m_detector.setRules(m_rules());
    m_detector.setAnnouncing(!m_announcing || m_announcing());
}

void OpeningsController::feedHistory()
{
    m_primed = true;
    readControls();
    // Every spot read counts, however old: a path older than W pairs with a newer one as in
    // any fetch, and an opening under way may have begun hours ago.
    QList<BandPath> paths;
    for (const HistorySpot &spot : std::exchange(m_history, {})) {
        const Band *band = BandTable::ofFrequency(double(spot.hertz) / 1e6);
        if (!band)
            continue;
        BandPath entry;
        entry.band = band;
        entry.path = {spot.time,  spot.txSign,   spot.txLoc, spot.rxSign,
                      spot.rxLoc, spot.distance, spot.snr,   std::nullopt};
        paths << entry;
    }
    handle(m_detector.feedPaths(paths, m_clock.nowUtc(), true));
    const QList<Spots> waiting = std::exchange(m_waiting, {});
    for (const Spots &spots : waiting)
        handle(m_detector.feed(*spots, m_clock.nowUtc()));
    emit changed();
}

void OpeningsController::onFetch(const FetchResult &result)
{
    if (!result.ok)
        return;
    if (!m_historyRead) {
        m_waiting << result.spots;
        return;
    }
    if (!m_primed) {
        m_waiting << result.spots;
        feedHistory();
        return;
    }
    readControls();
    handle(m_detector.feed(*result.spots, m_clock.nowUtc()));
    emit changed();
}

void OpeningsController::advance()
{
    const QList<OpeningDetector::Event> events = m_detector.advance(m_clock.nowUtc());
    handle(events);
    if (!events.isEmpty())
        emit changed();
}

void OpeningsController::handle(const QList<OpeningDetector::Event> &events)
{
    for (const OpeningDetector::Event &event : events) {
        if (!event.announce)
            continue;
        if (event.kind == OpeningDetector::Event::Kind::Opened)
            emit announce(event.opening.openedText());
        else
            emit closed(event.opening.closedText());
    }
}

} // namespace spotmira
