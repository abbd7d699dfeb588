#pragma once

#include "receiver/received_spot.h"
#include "spots/spot.h"
#include "spots/spot_identity.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <deque>

namespace spotmira {

class Clock;

// The typed entry of the alert raised when the receiver's decodes stop reaching WSPRnet:
// what an alert channel needs to tell it in its own form.
struct ReachAlert {
    // When it was raised (UTC).
    QDateTime at;
    // The decodes of the window that a listing could have shown, none of which it did.
    int decodes = 0;
    // The window, in minutes back from `at`.
    int minutes = 0;
    // The reporting calls of those decodes, each once, in the order first met.
    QStringList reporters;
    // "None of the 9 decodes of the last 30 minutes reached WSPRnet".
    QString text() const;
};

// What became of the decodes of a period.
struct ReachCount {
    // Decodes heard.
    int decodes = 0;
    // Those a listing fetched since could have shown: its band, its time range, late enough
    // for the upload; the others wait.
    int judged = 0;
    // Those a listing did show.
    int reached = 0;
    int waiting() const { return decodes - judged; }
};

// Whether the decodes of the user's own receiver (WSJT-X over UDP, ALL_WSPR.TXT) reached
// WSPRnet: each is matched (SpotIdentity) with the spots the later fetches list, from WSPRnet
// or wspr.live. A decode is judged once a listing fetched at least ListingDelaySeconds after
// its slot began reaches back to its slot on its band; it counts as reached when any listing
// shows it. The status text counts the judged decodes of the last hour; the alert is raised
// once when none of the judged decodes of the last half hour reached WSPRnet while decodes
// keep coming (and the watch has held decodes for that half hour), and again only after one
// did reach or they stopped.
class ReachWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int CountMinutes = 60;
    static constexpr int SilenceMinutes = 30;
    // The two-minute slot, the decode and upload after it and WSPRnet's own delay before
    // its listing shows a spot.
    static constexpr qint64 ListingDelaySeconds = 6 * 60;
    // Decodes keep coming: the newest is at most this old.
    static constexpr int ComingMinutes = 10;
    // The fewest judged decodes of the half hour that may raise the alert.
    static constexpr int MinSilentDecodes = 2;
    // The most decodes held (a busy band gives a receiver some hundred an hour); the oldest
    // go first beyond it.
    static constexpr qsizetype MaxDecodes = 20000;

    explicit ReachWatch(const Clock &clock, QObject *parent = nullptr);

    // The receiver's decodes heard on the air; PSK Reporter's spots and decodes played from
    // a recording are no decodes of it and are passed over.
    void takeDecodes(const ReceivedSpots &spots);
    // The spots of a good fetch and the band it was asked for ("All", "MyCall" or a band's
    // selector text).
    void takeListing(const Spots &spots, const QString &band);

    // The decodes of the last `minutes`.
    ReachCount count(int minutes = CountMinutes) const;
    // "12 of 14 decodes of the last hour reached WSPRnet"; empty without decodes.
    QString statusText() const;
    // The status text with the decodes that wait, the last half hour and each receiver.
    QString toolTip() const;

public slots:
    // Lets go of old decodes, raises the alert when it is due and tells a changed status.
    void check();

signals:
    void changed(const QString &status, const QString &toolTip);
    void alert(const spotmira::ReachAlert &alert);

private:
    struct Decode {
        SpotIdentity identity;
        QString receiver;
        // The band's selector text (empty off the bands).
        QString band;
        bool judged = false;
        bool reached = false;
    };
    ReachCount countOf(int minutes, const QString &receiver) const;

    const Clock &m_clock;
    // Oldest first.
    std::deque<Decode> m_decodes;
    bool m_alerted = false;
    QString m_status;
    QString m_toolTip;
};

} // namespace spotmira

Q_DECLARE_METATYPE(spotmira::ReachAlert)
