#pragma once

#include "compare/compare_query.h"
#include "map/geo.h"
#include "receiver/received_spot.h"

#include <QHash>

#include <optional>

namespace spotmira {

// One slot, other end and band as a source's pairing statement gives it: the spot of A, of
// B or of both.
struct CompareSideRow {
    struct Side {
        int snr = 0;
        int power = 0;
        // The compared station's own grid in that spot.
        QString grid;
    };
    qint64 time = 0;
    int band = 0;
    QString other;
    QString otherGrid;
    int km = 0;
    std::optional<Side> a;
    std::optional<Side> b;
};

// Makes the pairs and the unpartnered counts of the rows of a pairing statement, in the
// order they come; the bearing of each pair from the compared station's grid (A's, else
// B's) towards the other end's.
class ComparePairing {
public:
    explicit ComparePairing(const CompareQuery &query) { m_result.query = query; }

    void add(const CompareSideRow &row);
    void dropRow() { ++m_result.dropped; }
    qsizetype pairCount() const { return m_result.pairs.size(); }
    CompareResult take();

private:
    std::optional<GeoPoint> placeOf(const QString &grid);

    CompareResult m_result;
    // Per other end: 1 heard with A, 2 with B.
    QHash<QString, quint8> m_ends;
    QHash<QString, std::optional<GeoPoint>> m_places;
};

// The comparison of two of the user's receivers (`query.a`, `query.b` their ids) over
// their decodes: the same transmitter in the same slot and band heard by both. Off-air
// decodes (of a recording) count as well: a comparison of two recordings is what they
// are for.
CompareResult pairReceived(const ReceivedSpots &spots, const CompareQuery &query);

} // namespace spotmira
