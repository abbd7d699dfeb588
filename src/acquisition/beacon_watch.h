#pragma once

#include "spots/spot.h"

#include <QDateTime>
#include <QString>

namespace spotmira {

// Watches the user's own beacon in the spots that each fetch brings: when no spot of the
// call as transmitter has come for the watch's minutes, it says so once per silence, and
// once more when the call is heard again. All times are UTC.
//
// "Last heard" is the newest spot time of the call and only ever moves forward. The silence
// is measured by the clock from it, not by fetches, so it is announced the watch's minutes
// after the last spot whatever the fetch interval. A spot that is already older than the
// watch's minutes when it arrives moves "last heard" but does not end an announced silence:
// the call has still not been heard for that long.
class BeaconWatch {
public:
    static constexpr int MinMinutes = 10;
    static constexpr int MaxMinutes = 720;
    // The minutes as stored: 0 stays off; anything else is held within 10 to 720.
    static int validMinutes(int minutes);

    // What the watch keeps across a restart, so that a silence is not announced again.
    struct State {
        // The newest spot time of the call, UTC; invalid before one was heard.
        QDateTime lastHeard;
        // The silence since `lastHeard` (or since the start) was announced.
        bool silenceAnnounced = false;

        // `lastHeard` as stored: "yyyy-MM-dd HH:mm:ss" UTC, empty before one was heard.
        QString lastHeardText() const;
        // The stored texts read back; a time that cannot be read counts as never heard.
        static State fromText(const QString &lastHeard, bool silenceAnnounced);

        bool operator==(const State &other) const
        {
            return lastHeard == other.lastHeard && silenceAnnounced == other.silenceAnnounced;
        }
    };

    // Starts watching `callSign` from `nowUtc`, with nothing heard yet.
    void start(const QString &callSign, const QDateTime &nowUtc);
    // Takes back the state of an earlier run (after start(), before the first spots).
    void restore(const State &state);
    State state() const { return {m_lastHeard, m_silenceAnnounced}; }

    // 0 turns the watch off; a silence already announced stays announced.
    void setMinutes(int minutes) { m_minutes = validMinutes(minutes); }
    int minutes() const { return m_minutes; }
    bool isOn() const { return m_minutes > 0 && !m_call.isEmpty(); }
    QString callSign() const { return m_call; }

    // What the watch reads of a fetch: the newest spot of a call as transmitter. Found where
    // the fetch's spots are made, off the window thread, for the call watched then.
    struct Newest {
        // The call looked for, as the watch keeps it.
        QString callSign;
        bool found = false;
        // UTC seconds since the epoch.
        qint64 seconds = 0;
        QString reporter;
        QString km;
    };
    static Newest newestOf(const QList<Spot> &spots, const QString &callSign);

    // Takes the spots of one fetch. Returns "<CALL> heard again at HH:MM UTC by <reporter>,
    // <km> km" when a spot newer than "last heard" and within the watch's minutes of
    // `nowUtc` ends an announced silence, else empty.
    QString takeSpots(const QList<Spot> &spots, const QDateTime &nowUtc);
    // The same with the newest spot already found; one found for another call than the one
    // watched now is not taken (empty).
    QString takeNewest(const Newest &newest, const QDateTime &nowUtc);
    // Returns "<CALL> not heard since HH:MM UTC" (or "since start") once `nowUtc` has
    // reached "last heard" (or the start) plus the watch's minutes, when that silence was
    // not announced yet; else empty.
    QString check(const QDateTime &nowUtc);

private:
    QString m_call;
    int m_minutes = 0;
    QDateTime m_start;
    QDateTime m_lastHeard;
    bool m_silenceAnnounced = false;
};

} // namespace spotmira
