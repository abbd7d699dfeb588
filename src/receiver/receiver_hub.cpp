/*
 * Merges the batches of the receiver sources into one stream without copies. take() refuses spots
 * without an identity or ahead of the clock, sets recordings aside and passes on the first spot of
 * each identity; m_known decides what is a copy, m_kept holds the view's spots and share()
 * publishes them. take() trims the kept lists by number only, so prune() has to be called as time
 * passes to drop them by age.
 */
#include "receiver/receiver_hub.h"

#include "platform/clock.h"
#include "spots/spot_line.h"

#include <algorithm>

namespace spotmira {

SpotSource spotSourceOf(ReceiverSource source)
{
    switch (source) {
    case ReceiverSource::Wsjtx:
        // Leaves the switch for the return at the end, which also serves a value outside the enum.
        break;
    case ReceiverSource::AllWspr:
        return SpotSource::AllWspr;
    case ReceiverSource::Pskr:
        return SpotSource::Pskr;
    }
    return SpotSource::Wsjtx;
}

ReceiverHub::ReceiverHub(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    qRegisterMetaType<spotmira::ReceivedSpots>();
}

void ReceiverHub::take(const ReceivedSpots &spots)
{
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    ReceivedSpots fresh;
    ReceivedSpots offAir;
    bool kept = false;
    for (const ReceivedSpot &received : spots) {
        const std::optional<SpotIdentity> identity = spotIdentityOf(received.spot);
        if (!identity || isAheadOfClock(identity->time, now)) {
            ++m_refused;
            continue;
        }
        ReceivedSpot marked = received;
        marked.spot = received.spot.withSource(spotSourceOf(received.source));
        if (received.offAir) {
            offAir << marked;
            continue;
        }
        // Stands before the copy check, so that a spot heard by a second receiver is still held
        // for comparison.
        if (identity->time >= now - KeepSeconds)
            m_decodes << marked;
        if (m_known.contains(*identity)) {
            ++m_copies;
            continue;
        }
        m_known.insert(*identity, identity->time);
        if (m_known.size() > MaxKnown)
            forgetKnown(now - KeepSeconds);
        // An older spot, say one of three hours ago, is still announced through arrived() but
        // never enters the view.
        if (identity->time >= now - KeepSeconds) {
            m_kept << marked.spot;
            kept = true;
        }
        fresh << std::move(marked);
    }
    if (m_decodes.size() > MaxKept)
        m_decodes.remove(0, m_decodes.size() - MaxKept);
    if (!offAir.isEmpty()) {
        m_offAir << offAir;
        if (m_offAir.size() > MaxOffAir)
            m_offAir.remove(0, m_offAir.size() - MaxOffAir);
        emit offAirArrived(offAir);
    }
    if (kept) {
        // The order puts the oldest last, so the cut below drops those. Spots of equal time keep
        // their order.
        std::stable_sort(m_kept.begin(), m_kept.end(), [](const Spot &a, const Spot &b) {
            return a.time().value_or(0) > b.time().value_or(0);
        });
        if (m_kept.size() > MaxKept)
            m_kept.resize(MaxKept);
        share();
    }
    // The view first: the consumers of the new spots may wait for the refresh they ask.
    if (kept)
        emit spotsChanged();
    if (!fresh.isEmpty())
        emit arrived(fresh);
}

void ReceiverHub::forgetKnown(qint64 before)
{
    for (auto known = m_known.begin(); known != m_known.end();)
        known = known.value() < before ? m_known.erase(known) : std::next(known);
    // Still too many after forgetting by age: all are dropped, and a later copy then passes as
    // new.
    if (m_known.size() > MaxKnown)
        m_known.clear();
}

void ReceiverHub::prune()
{
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    forgetKnown(now - KnownSeconds);
    m_decodes.removeIf([now](const ReceivedSpot &decode) {
        return decode.spot.time().value_or(0) < now - KeepSeconds;
    });
    // Newest first: the old ones stand at the end.
    const qsizetype before = m_kept.size();
    while (!m_kept.isEmpty() && m_kept.constLast().time().value_or(0) < now - KeepSeconds)
        m_kept.removeLast();
    if (m_kept.size() == before)
        return;
    share();
    emit spotsChanged();
}

void ReceiverHub::share()
{
    // A new list is made each time, so a holder of the earlier one keeps reading it unchanged.
    m_shared = std::make_shared<const QList<Spot>>(m_kept);
}

} // namespace spotmira
