#pragma once

#include "spots/spot.h"

#include <QHash>
#include <QString>

#include <optional>

namespace spotmira {

// What makes two spots one spot, whichever source brought each (the listing, wspr.live, the
// user's receiver over UDP or ALL_WSPR.TXT, PSK Reporter): the slot's minute, the transmitting
// and the reporting call in upper case, and the band as the spots file names it, the tenth of
// a megahertz that holds the frequency (every WSPR band lies inside one tenth, so two
// readings of one decode that round its frequency apart by a few hertz stay one spot). The
// same rule as the spots file's (mySpotKey), the openings' count and the history's key.
struct SpotIdentity {
    qint64 time = 0;
    QString txCall;
    QString rxCall;
    qint64 tenthMegahertz = 0;

    friend bool operator==(const SpotIdentity &, const SpotIdentity &) = default;
    friend size_t qHash(const SpotIdentity &identity, size_t seed = 0)
    {
        return qHashMulti(seed, identity.time, identity.txCall, identity.rxCall,
                          identity.tenthMegahertz);
    }
};

// The identity of a spot; none without a readable time or frequency, or without both calls.
std::optional<SpotIdentity> spotIdentityOf(const Spot &spot);

// The order a list of spots stands in: newest first (the listing's own), or farthest first
// ("Sort by KM").
enum class SpotOrder { Time, Distance };

// The fetched spots with the received ones (newest first) put in where `order` places them,
// each spot once: a fetched spot that a received one already brings is left out, so that the
// first source to bring a spot keeps it. The fetched list itself when nothing was received.
Spots mergeReceivedSpots(const Spots &fetched, const Spots &received, SpotOrder order);

// The received spots that a fetch for `band` (the band selector's text) would have brought:
// every one for "All", those of `callSign` as transmitter or reporter for "MyCall", else those
// whose frequency lies on that band. A fetch asks the server for one band; the receivers hear
// every band at once, so their spots are sorted here.
Spots receivedForBand(const Spots &received, QStringView band, QStringView callSign);

} // namespace spotmira
