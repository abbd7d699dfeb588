/*
 * Follows each decode of the receiver until a WSPRnet listing shows it or could have shown it and
 * did not. takeDecodes() files decodes by time in m_decodes, takeListing() marks them judged and
 * reached, and both end in check(), which drops old entries, decides on the alert and emits
 * changed() when a text differs. The counts and texts are worked out afresh from m_decodes each
 * time, so they rest on its order, oldest first. A reached decode is also judged, which keeps
 * ReachCount::waiting() from going below zero.
 */
#include "receiver/reach_watch.h"

#include "platform/clock.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace spotmira {

QString ReachAlert::text() const
{
    return QStringLiteral("None of the %1 decodes of the last %2 minutes reached WSPRnet")
        .arg(decodes)
        .arg(minutes);
}

namespace {

QString bandOf(const Spot &spot)
{
    // A spot off the bands gets an empty text, which no single band's listing matches; only an
    // "All" or "MyCall" listing can then judge it without showing it.
    const Band *band = spot.band();
    return band ? QString::fromLatin1(band->selector.data(), qsizetype(band->selector.size()))
                : QString();
}

QString reachSentence(const ReachCount &count)
{
    return QStringLiteral("%1 of %2 decodes of the last hour reached WSPRnet")
        .arg(count.reached)
        .arg(count.judged);
}

} // namespace

ReachWatch::ReachWatch(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    // Lets the alert travel through queued signal connections, which need the type registered.
    qRegisterMetaType<spotmira::ReachAlert>();
}

void ReachWatch::takeDecodes(const ReceivedSpots &spots)
{
    bool taken = false;
    for (const ReceivedSpot &received : spots) {
        if (received.offAir || received.source == ReceiverSource::Pskr)
            continue;
        const std::optional<SpotIdentity> identity = spotIdentityOf(received.spot);
        if (!identity)
            continue;
        Decode decode{*identity, received.receiver, bandOf(received.spot)};
        // Oldest first, whatever order the sources gave them in.
        const auto at = std::upper_bound(
            m_decodes.begin(), m_decodes.end(), decode.identity.time,
            [](qint64 time, const Decode &other) { return time < other.identity.time; });
        // Decodes of equal time keep the order they came in. Nothing here looks for copies: a
        // decode given twice is counted twice.
        m_decodes.insert(at, std::move(decode));
        if (qsizetype(m_decodes.size()) > MaxDecodes)
            m_decodes.pop_front();
        taken = true;
    }
    if (taken)
        check();
}

void ReachWatch::takeListing(const Spots &spots, const QString &band)
{
    if (!spots || m_decodes.empty())
        return;
    // A set, so that each held decode is looked up once instead of being compared with every
    // listed spot.
    QSet<SpotIdentity> listed;
    listed.reserve(spots->size());
    // Stays at the maximum when no listed spot has an identity, so an empty listing judges
    // nothing.
    qint64 oldest = std::numeric_limits<qint64>::max();
    for (const Spot &spot : *spots) {
        if (const std::optional<SpotIdentity> identity = spotIdentityOf(spot)) {
            listed.insert(*identity);
            oldest = std::min(oldest, identity->time);
        }
    }
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    const bool everyBand = band == QLatin1String("All") || band == QLatin1String("MyCall");
    for (Decode &decode : m_decodes) {
        // Being shown is proof enough, whatever the band or the delay. Neither mark is ever taken
        // back by a later listing.
        if (listed.contains(decode.identity)) {
            decode.judged = decode.reached = true;
            continue;
        }
        // A listing that could not have shown the decode says nothing about it.
        if (now >= decode.identity.time + ListingDelaySeconds && oldest <= decode.identity.time &&
            (everyBand || decode.band == band))
            decode.judged = true;
    }
    check();
}

ReachCount ReachWatch::countOf(int minutes, const QString &receiver) const
{
    const qint64 from = m_clock.nowUtc().toSecsSinceEpoch() - qint64(minutes) * 60;
    ReachCount count;
    // Walks back from the newest and stops at the first decode before the period, which is right
    // only while m_decodes is sorted. A null receiver counts them all.
    for (auto decode = m_decodes.rbegin();
         decode != m_decodes.rend() && decode->identity.time >= from; ++decode) {
        if (!receiver.isNull() && decode->receiver != receiver)
            continue;
        ++count.decodes;
        count.judged += decode->judged ? 1 : 0;
        count.reached += decode->reached ? 1 : 0;
    }
    return count;
}

ReachCount ReachWatch::count(int minutes) const
{
    return countOf(minutes, QString());
}

QString ReachWatch::statusText() const
{
    const ReachCount hour = count();
    if (hour.judged > 0)
        return reachSentence(hour);
    if (hour.decodes > 0)
        return QStringLiteral("%1 decodes of the last hour wait for a WSPRnet listing")
            .arg(hour.decodes);
    return {};
}

QString ReachWatch::toolTip() const
{
    const ReachCount hour = count();
    if (hour.decodes == 0)
        return {};
    QStringList lines{statusText()};
    if (hour.judged > 0 && hour.waiting() > 0)
        lines << QStringLiteral("%1 newer decodes wait for a listing").arg(hour.waiting());
    const ReachCount half = count(SilenceMinutes);
    lines << QStringLiteral("Last %1 minutes: %2 of %3 reached WSPRnet")
                 .arg(SilenceMinutes)
                 .arg(half.reached)
                 .arg(half.judged);
    // Receivers are gathered from all held decodes, which reach back further than the hour, so one
    // of them may have nothing to count and gets no line.
    QStringList receivers;
    for (const Decode &decode : m_decodes)
        if (!receivers.contains(decode.receiver))
            receivers << decode.receiver;
    if (receivers.size() > 1) {
        for (const QString &receiver : std::as_const(receivers)) {
            const ReachCount of = countOf(CountMinutes, receiver);
            if (of.decodes > 0)
                lines
                    << QStringLiteral("%1: %2 of %3").arg(receiver).arg(of.reached).arg(of.judged);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void ReachWatch::check()
{
    // Decodes stay for the counted hour plus the listing delay, 66 minutes in all.
    const qint64 now = m_clock.nowUtc().toSecsSinceEpoch();
    while (!m_decodes.empty() &&
           m_decodes.front().identity.time < now - qint64(CountMinutes) * 60 - ListingDelaySeconds)
        m_decodes.pop_front();

    const ReachCount half = count(SilenceMinutes);
    const bool coming =
        !m_decodes.empty() && m_decodes.back().identity.time >= now - qint64(ComingMinutes) * 60;
    // One reached decode, or ten minutes without a new one, arms the alert again. Too few judged
    // decodes leave m_alerted as it is.
    if (half.reached > 0 || !coming) {
        m_alerted = false;
    } else if (!m_alerted && half.judged >= MinSilentDecodes &&
               m_decodes.front().identity.time <= now - qint64(SilenceMinutes) * 60) {
        // Raised only once the watch has seen the whole half hour.
        m_alerted = true;
        ReachAlert raised;
        raised.at = m_clock.nowUtc();
        raised.decodes = half.judged;
        raised.minutes = SilenceMinutes;
        // The same window and the same judged test as in the count above, so the reporters belong
        // to the decodes the alert counts.
        const qint64 from = now - qint64(SilenceMinutes) * 60;
        for (const Decode &decode : m_decodes)
            if (decode.identity.time >= from && decode.judged &&
                !raised.reporters.contains(decode.identity.rxCall))
                raised.reporters << decode.identity.rxCall;
        emit alert(raised);
    }

    const QString status = statusText();
    const QString tip = toolTip();
    // The texts also change as time passes, so a check without new decodes or listings can emit
    // this too.
    if (status != m_status || tip != m_toolTip) {
        m_status = status;
        m_toolTip = tip;
        emit changed(status, tip);
    }
}

} // namespace spotmira
