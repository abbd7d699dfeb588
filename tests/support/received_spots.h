#pragma once

// Spots of the user's own receiver as a source hands them on: composed with SpotComposer
// into the cells a listing row of the same spot has (the wspr.live reader's composition).
#include "acquisition/wspr_live.h"
#include "receiver/received_spot.h"

#include <QDateTime>

namespace spotmira::testing {

struct Decode {
    QDateTime time;
    QString txCall;
    QString rxCall = QStringLiteral("Q9ZZZ");
    qint64 hertz = 14097100;
    int snr = -20;
    int km = 1500;
    QString txGrid = QStringLiteral("JO01");
    QString rxGrid = QStringLiteral("IO91");
    int dbm = 37;
};

inline ReceivedSpot receivedSpot(const Decode &decode,
                                 ReceiverSource source = ReceiverSource::Wsjtx,
                                 const QString &receiver = QStringLiteral("WSJT-X"),
                                 bool offAir = false)
{
    const std::optional<Spot> spot =
        WsprLive::spotOf(WsprLive::SpotValues{decode.time.toSecsSinceEpoch(), decode.hertz,
                                              decode.snr, 0, decode.dbm, decode.km, decode.txCall,
                                              decode.txGrid, decode.rxCall, decode.rxGrid},
                         SpotSource::Wsprnet);
    return {spot.value_or(Spot()), source, receiver, offAir};
}

} // namespace spotmira::testing
