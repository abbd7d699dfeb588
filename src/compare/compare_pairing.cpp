/*
 * Turns rows of one slot, band and other end into pairs and counts of spots without a partner.
 * Rows go in through add, unreadable ones are counted through dropRow, and take finishes the
 * counts and gives the result away, so it comes last. pairReceived feeds the same class from
 * decodes in memory, after grouping them itself as the statements do for the other sources.
 */
#include "compare/compare_pairing.h"

#include "history/history_spot.h"

#include <QSet>

#include <map>
#include <tuple>

namespace spotmira {

std::optional<GeoPoint> ComparePairing::placeOf(const QString &grid)
{
    // Failures are kept too: a grid without a place is worked out once, not once a row.
    auto found = m_places.constFind(grid);
    if (found == m_places.constEnd())
        found = m_places.insert(grid, locatorCentre(grid));
    return *found;
}

void ComparePairing::add(const CompareSideRow &row)
{
    // A new end starts at 0. One heard with A in one slot and with B in another ends at 3 and
    // counts for neither side alone.
    quint8 &heard = m_ends[row.other];
    if (row.a)
        heard |= 1;
    if (row.b)
        heard |= 2;
    if (!row.a || !row.b) {
        if (row.a)
            ++m_result.unpartnered.spotsA;
        if (row.b)
            ++m_result.unpartnered.spotsB;
        return;
    }
    ComparePair pair;
    pair.time = row.time;
    pair.band = row.band;
    pair.other = row.other;
    pair.otherGrid = row.otherGrid;
    pair.km = row.km;
    pair.snrA = row.a->snr;
    pair.snrB = row.b->snr;
    pair.powerA = row.a->power;
    pair.powerB = row.b->power;
    pair.stationGrid = row.a->grid;
    std::optional<GeoPoint> station = placeOf(row.a->grid);
    if (!station) {
        pair.stationGrid = row.b->grid;
        station = placeOf(row.b->grid);
    }
    const std::optional<GeoPoint> other = placeOf(row.otherGrid);
    if (station && other && !(*station == *other))
        pair.bearing = initialBearing(*station, *other);
    m_result.pairs << std::move(pair);
}

// Only now are the ends complete, as a later row can still turn a 1 or a 2 into a 3. The result is
// moved out, so the object is spent afterwards.
CompareResult ComparePairing::take()
{
    for (auto it = m_ends.constBegin(); it != m_ends.constEnd(); ++it) {
        if (it.value() == 1)
            ++m_result.unpartnered.endsA;
        else if (it.value() == 2)
            ++m_result.unpartnered.endsB;
    }
    m_ends.clear();
    return std::move(m_result);
}

CompareResult pairReceived(const ReceivedSpots &spots, const CompareQuery &query)
{
    // Slot, band, transmitter: ordered as the other sources order their rows.
    using Key = std::tuple<qint64, int, QString>;
    std::map<Key, CompareSideRow> rows;
    qsizetype unreadable = 0;
    for (const ReceivedSpot &received : spots) {
        const bool isA = received.receiver == query.a;
        if (!isA && received.receiver != query.b)
            continue;
        const Spot &spot = received.spot;
        const std::optional<qint64> time = spot.time();
        const std::optional<qint64> hertz = spot.hertz();
        const std::optional<int> snr = spot.snr();
        // Counted before the range and band are looked at, since the missing value may be the very
        // one they need.
        if (!time || !hertz || !snr || spot.txCall().isEmpty()) {
            ++unreadable;
            continue;
        }
        if (*time < query.from || *time >= query.to)
            continue;
        const int band = HistoryBand::codeOf(*hertz);
        if (query.band && *query.band != band)
            continue;
        // Start of the slot: 1000 - 1000 % 120 = 960. It can lie before query.from when the range
        // begins inside a slot.
        const qint64 slot = *time - *time % SlotSeconds;
        CompareSideRow &row = rows[Key(slot, band, spot.txCall().toString())];
        row.time = slot;
        row.band = band;
        row.other = spot.txCall().toString();
        if (row.otherGrid.isEmpty())
            row.otherGrid = spot.txGrid().toString();
        if (row.km == 0)
            row.km = spot.km().value_or(0);
        // On equal SNR the first decode stays.
        std::optional<CompareSideRow::Side> &side = isA ? row.a : row.b;
        // Two decodes of one slot by one receiver: the stronger stands for it.
        if (!side || side->snr < *snr)
            side = CompareSideRow::Side{*snr, spot.dbm().value_or(0), spot.rxGrid().toString()};
    }
    ComparePairing pairing(query);
    for (const auto &entry : rows)
        pairing.add(entry.second);
    for (qsizetype i = 0; i < unreadable; ++i)
        pairing.dropRow();
    return pairing.take();
}

} // namespace spotmira
