/*
 * Tracks the newest time a call was seen as transmitter and turns it into two messages, one for
 * falling silent and one for returning. takeSpots() reduces a fetch to its newest matching spot
 * for takeNewest(), which moves the last-heard time; check() measures the silence from that time
 * by the clock. They share the announced flag: check() sets it, takeNewest() clears it. start()
 * wipes both values, so restore() has to come after it.
 */
#include "acquisition/beacon_watch.h"

#include "platform/date_time_text.h"

namespace spotmira {

namespace {

const QString StoredFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString hoursMinutes(const QDateTime &utc)
{
    return utc.toString(QStringLiteral("HH:mm"));
}

} // namespace

int BeaconWatch::validMinutes(int minutes)
{
    if (minutes <= 0)
        return 0;
    // 5 becomes 10 and 1000 becomes 720.
    return qBound(MinMinutes, minutes, MaxMinutes);
}

QString BeaconWatch::State::lastHeardText() const
{
    return lastHeard.isValid() ? lastHeard.toUTC().toString(StoredFormat) : QString();
}

BeaconWatch::State BeaconWatch::State::fromText(const QString &lastHeard, bool silenceAnnounced)
{
    const auto time = DateTimeText::parseUtc(lastHeard);
    return {time ? *time : QDateTime(), silenceAnnounced};
}

void BeaconWatch::start(const QString &callSign, const QDateTime &nowUtc)
{
    m_call = callSign.trimmed().toUpper();
    m_start = nowUtc.toUTC();
    m_lastHeard = QDateTime();
    m_silenceAnnounced = false;
}

void BeaconWatch::restore(const State &state)
{
    m_lastHeard = state.lastHeard.isValid() ? state.lastHeard.toUTC() : QDateTime();
    m_silenceAnnounced = state.silenceAnnounced;
}

BeaconWatch::Newest BeaconWatch::newestOf(const QList<Spot> &spots, const QString &callSign)
{
    Newest newest;
    newest.callSign = callSign.trimmed().toUpper();
    if (newest.callSign.isEmpty())
        return newest;
    const Spot *found = nullptr;
    for (const Spot &spot : spots) {
        if (spot.txCall().compare(newest.callSign, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<qint64> time = spot.time();
        // The first readable time is taken whatever its value; after that only a later one wins,
        // so of equal times the first in the list gives the reporter and distance.
        if (time && (!found || *time > newest.seconds)) {
            newest.seconds = *time;
            found = &spot;
        }
    }
    if (found) {
        newest.found = true;
        newest.reporter = found->rxCall().toString();
        newest.km = found->field(SpotField::Km).toString();
    }
    return newest;
}

QString BeaconWatch::takeSpots(const QList<Spot> &spots, const QDateTime &nowUtc)
{
    if (m_call.isEmpty())
        return {};
    return takeNewest(newestOf(spots, m_call), nowUtc);
}

QString BeaconWatch::takeNewest(const Newest &newest, const QDateTime &nowUtc)
{
    if (m_call.isEmpty() || newest.callSign != m_call)
        return {};
    // Spot times are UTC: read through the local zone, the hour a zone skips in spring
    // would have no times.
    const QDateTime newestTime = QDateTime::fromSecsSinceEpoch(newest.seconds, Qt::UTC);
    // Successive fetches can bring the same spot again; an equal time is therefore not news.
    if (!newest.found || (m_lastHeard.isValid() && newestTime <= m_lastHeard))
        return {};
    m_lastHeard = newestTime;
    // A spot that arrives already older than the watch's minutes leaves the call unheard
    // for that long: the silence goes on.
    const bool recent = newestTime.secsTo(nowUtc.toUTC()) < qint64(m_minutes) * 60;
    // Last heard has already moved by here, even with the watch off or the spot too old to end the
    // silence.
    if (!m_silenceAnnounced || !recent || !isOn())
        return {};
    m_silenceAnnounced = false;
    return QStringLiteral("%1 heard again at %2 UTC by %3, %4 km")
        .arg(m_call, hoursMinutes(newestTime), newest.reporter, newest.km);
}

QString BeaconWatch::check(const QDateTime &nowUtc)
{
    if (!isOn() || m_silenceAnnounced)
        return {};
    const QDateTime since = m_lastHeard.isValid() ? m_lastHeard : m_start;
    // With 30 minutes and a spot at 12:00:00, 12:29:59 is still quiet and 12:30:00 announces;
    // takeNewest() draws its limit at the same second.
    if (since.secsTo(nowUtc.toUTC()) < qint64(m_minutes) * 60)
        return {};
    m_silenceAnnounced = true;
    return m_call + QStringLiteral(" not heard since ") +
           (m_lastHeard.isValid() ? hoursMinutes(m_lastHeard) + QStringLiteral(" UTC")
                                  : QStringLiteral("start"));
}

} // namespace spotmira
