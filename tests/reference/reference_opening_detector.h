#pragma once

// The opening detector written plainly from its rules: every accepted spot kept in a list per
// band and pair of fields, and each fetch the openings of a touched pair found again from all
// of its spots, then matched to those known. Slow and obviously right; the differential test
// holds the fast detector to its events, openings and told openings.
#include "openings/opening_detector.h"
#include "spots/spot.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace spotmira::reference {

class OpeningDetector {
public:
    using Settings = spotmira::OpeningDetector::Settings;
    using Event = spotmira::OpeningDetector::Event;

    void setSettings(const Settings &settings) { m_settings = settings; }
    void setRules(const OpeningRules &rules) { m_rules = rules; }
    void setAnnouncing(bool on) { m_announcing = on; }

    QList<ToldOpening> told() const;
    void restoreTold(const QList<ToldOpening> &told);

    // The spots of one fetch at `nowUtc`; with `quiet` nothing is announced.
    QList<Event> feed(const QList<Spot> &spots, const QDateTime &nowUtc, bool quiet = false);
    // Ends the openings whose last path is W old, forgets those ended a day ago.
    QList<Event> advance(const QDateTime &nowUtc);

    // Every opening known, in no particular order.
    QList<Opening> listed() const;

    // How often the openings found again split one known before (never, by the rules: a
    // spot added only joins or brings together).
    int splits() const { return m_splits; }

private:
    // An accepted spot; `order` counts the spots accepted, so that a pair's spots heard in one
    // minute keep the order they came in.
    struct Heard {
        qint64 time = 0;
        qint64 order = 0;
        QString tx;
        QString txGrid;
        QString rx;
        QString rxGrid;
        int km = 0;
        int snr = 0;
    };
    struct Pair {
        QString band;
        QString regions;
        // By time, then order.
        QList<Heard> spots;
    };
    // A group of a pair's spots that is an opening: indices into Pair::spots, and the time of
    // the spot that made it one.
    struct Group {
        QList<qsizetype> members;
        qint64 formedAt = 0;
    };
    struct Known {
        qint64 id = 0;
        QString pair;
        // The orders of its spots, and the times of its first and newest.
        QSet<qint64> members;
        qint64 start = 0;
        qint64 last = 0;
        bool announced = false;
        bool endTold = false;
        std::optional<qint64> end;
    };
    struct Told {
        ToldOpening opening;
        qint64 id = 0;
    };

    qint64 window() const { return qint64(m_settings.minutes) * 60; }
    bool qualifies(const Band &band, int km, int snr) const;
    QList<Group> groupsOf(const Pair &pair) const;
    Opening openingOf(const Known &known) const;
    void setMembers(Known &known, const QSet<qint64> &members) const;
    Known *knownById(qint64 id);
    bool admits(const QString &band, qint64 now) const;
    void close(Known &known, QList<Event> &events);

    Settings m_settings;
    OpeningRules m_rules;
    bool m_announcing = true;
    QSet<QString> m_seen;
    QMap<QString, Pair> m_pairs;
    QList<Known> m_known;
    QList<Told> m_told;
    qint64 m_nextId = 1;
    qint64 m_nextOrder = 0;
    int m_splits = 0;
};

} // namespace spotmira::reference
