#pragma once

#include "spots/spot_line.h"

#include <QDateTime>
#include <QString>

namespace spotmira {

// Watches the user's own beacon in the spots that each fetch brings: when no spot of the
// call as transmitter has come for the watch's minutes, it says so once per silence, and
// once more when the call is heard again. All times are UTC.
class BeaconWatch {
public:
    static constexpr int MinMinutes = 10;
    static constexpr int MaxMinutes = 720;
    // The minutes as stored: 0 stays off; anything else is held within 10 to 720.
    static int validMinutes(int minutes);

    // Starts watching `callSign` from `nowUtc`, with nothing heard yet.
    void start(const QString &callSign, const QDateTime &nowUtc);
    // 0 turns the watch off; a silence already announced stays announced.
    void setMinutes(int minutes) { m_minutes = validMinutes(minutes); }
    int minutes() const { return m_minutes; }
    bool isOn() const { return m_minutes > 0 && !m_call.isEmpty(); }

    // Takes the spots of one fetch. Returns "<CALL> heard again at HH:MM UTC by <reporter>,
    // <km> km" when a spot within the watch's minutes ends an announced silence, else empty.
    QString takeSpots(const SpotList &spots, const QDateTime &nowUtc);
    // Returns "<CALL> not heard since HH:MM UTC" (or "since start") when the silence has
    // lasted the watch's minutes and was not announced yet, else empty.
    QString check(const QDateTime &nowUtc);

private:
    QString m_call;
    int m_minutes = 0;
    QDateTime m_start;
    // The newest spot time of the call, as a plain UTC date-time; invalid before one.
    QDateTime m_lastHeard;
    bool m_silenceAnnounced = false;
};

} // namespace spotmira
