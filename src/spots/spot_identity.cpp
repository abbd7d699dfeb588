/*
 * Decides when two spots count as the same one, and uses that to merge received spots into a
 * fetched list. receivedForBand narrows the received spots to a band selector's choice, and
 * mergeReceivedSpots interleaves two lists by descending key. The input lists are shared, so
 * neither function alters them: each returns an input pointer or a new list.
 */
#include "spots/spot_identity.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace spotmira {

std::optional<SpotIdentity> spotIdentityOf(const Spot &spot)
{
    const std::optional<qint64> time = spot.time();
    const std::optional<qint64> hertz = spot.hertz();
    if (!time || !hertz || spot.txCall().isEmpty() || spot.rxCall().isEmpty())
        return std::nullopt;
    // Whole division makes the band key: 14097061 Hz and 14097064 Hz both give 140.
    return SpotIdentity{*time, spot.txCall().toString().toUpper(),
                        spot.rxCall().toString().toUpper(), *hertz / 100000};
}

namespace {

// The value the order sorts by, highest first; a spot without one goes last.
qint64 orderKey(const Spot &spot, SpotOrder order)
{
    if (order == SpotOrder::Time)
        return spot.time().value_or(std::numeric_limits<qint64>::min());
    // A real distance of 0 km still sorts ahead of an unknown one.
    return spot.km().value_or(-1);
}

} // namespace

Spots mergeReceivedSpots(const Spots &fetched, const Spots &received, SpotOrder order)
{
    if (!received || received->isEmpty())
        return fetched;
    QList<Spot> incoming = *received;
    // Stable, so received spots of equal distance keep the order they came in.
    std::stable_sort(incoming.begin(), incoming.end(), [order](const Spot &a, const Spot &b) {
        return orderKey(a, order) > orderKey(b, order);
    });
    QSet<SpotIdentity> brought;
    brought.reserve(incoming.size());
    for (const Spot &spot : std::as_const(incoming))
        if (const std::optional<SpotIdentity> identity = spotIdentityOf(spot))
            brought.insert(*identity);

    auto merged = std::make_shared<QList<Spot>>();
    merged->reserve(incoming.size() + (fetched ? fetched->size() : 0));
    qsizetype next = 0;
    if (fetched) {
        for (const Spot &spot : *fetched) {
            const qint64 key = orderKey(spot, order);
            // Walks both lists once, which relies on `fetched` already standing in `order`. The
            // strict comparison puts a fetched spot before a received one of equal key.
            while (next < incoming.size() && orderKey(incoming.at(next), order) > key)
                merged->append(incoming.at(next++));
            const std::optional<SpotIdentity> identity = spotIdentityOf(spot);
            // A spot without an identity cannot be matched, so it is kept.
            if (!identity || !brought.contains(*identity))
                merged->append(spot);
        }
    }
    // The received spots that sort after the last fetched one, or all of them when `fetched` is
    // null.
    while (next < incoming.size())
        merged->append(incoming.at(next++));
    return merged;
}

Spots receivedForBand(const Spots &received, QStringView band, QStringView callSign)
{
    if (!received || received->isEmpty() || band == u"All")
        return received;
    const bool myCall = band == u"MyCall";
    const Band *wanted = myCall ? nullptr : BandTable::ofSelector(band);
    const auto belongs = [&](const Spot &spot) {
        // Without the empty check, an empty call sign would match spots whose own call field is
        // empty.
        if (myCall)
            return !callSign.isEmpty() &&
                   (spot.txCall().compare(callSign, Qt::CaseInsensitive) == 0 ||
                    spot.rxCall().compare(callSign, Qt::CaseInsensitive) == 0);
        // Bands are compared by pointer. `wanted` is tested first because a spot outside every
        // band has a null band too, and would otherwise match a selector that gave none.
        return wanted && spot.band() == wanted;
    };
    auto kept = std::make_shared<QList<Spot>>();
    for (const Spot &spot : *received)
        if (belongs(spot))
            kept->append(spot);
    return kept;
}

} // namespace spotmira
