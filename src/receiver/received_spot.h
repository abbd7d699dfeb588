#pragma once

#include "spots/spot.h"

#include <QList>
#include <QString>

namespace spotmira {

// Where a spot that did not come from a fetch was heard.
enum class ReceiverSource {
    // A WSPRDecode message of a WSJT-X instance over UDP.
    Wsjtx,
    // A line that wsprd or WSJT-X appended to ALL_WSPR.TXT.
    AllWspr,
    // A spot of PSK Reporter's MQTT feed.
    Pskr,
};

// The source's name in the history and the grid: "wsjtx", "allwspr", "pskr".
QString receiverSourceName(ReceiverSource source);

// A spot of the user's own receiver or a live feed, as its source read it. The spot is made
// once where the source's bytes are read (SpotComposer), with the cells a listing row of the
// same spot would have, so it goes wherever fetched spots go.
struct ReceivedSpot {
    Spot spot;
    ReceiverSource source = ReceiverSource::Wsjtx;
    // Which receiver heard it: the WSJT-X instance's id, the followed file's path, or the
    // feed's broker; two receivers of one kind are told apart by it.
    QString receiver;
    // Decoded from a recording rather than heard on the air: kept apart, never alerts.
    bool offAir = false;
};

using ReceivedSpots = QList<ReceivedSpot>;

// The distance in whole km between the centres of two locators of 4 or 6 characters (longer
// ones are read to 6), as the listing gives it for a spot; 0 when either is no locator.
int locatorKm(QStringView from, QStringView to);

// A locator as the listing writes it: the field and square in capitals, the subsquare in
// small letters ("FK52um"); anything that is no locator as it came. The same spot from two
// sources is then one spot.
QString listingLocator(QStringView grid);

} // namespace spotmira
