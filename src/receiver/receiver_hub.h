#pragma once

#include "receiver/received_spot.h"
#include "spots/spot.h"
#include "spots/spot_identity.h"

#include <QHash>
#include <QObject>

namespace spotmira {

class Clock;

// Where the spots of the user's own receivers and live feeds meet before they go wherever
// fetched spots go. Each spot is taken once: the same spot from two sources (ALL_WSPR.TXT
// and the UDP messages of one WSJT-X, two feeds) is one spot (SpotIdentity), the first to
// bring it keeping it. The spots of the last two hours are kept for the view, which a fetch
// does not replace; decodes played from a recording are kept apart and go nowhere else.
class ReceiverHub : public QObject {
    Q_OBJECT
public:
    // How long the view keeps a received spot (the longest time window the view offers),
    // and how many at most.
    static constexpr qint64 KeepSeconds = 2 * 3600;
    static constexpr qsizetype MaxKept = 20000;
    // How long a spot taken counts as known, so that a later copy of it is not taken again.
    static constexpr qint64 KnownSeconds = 24 * 3600;
    // The most spots known at once: beyond it only those the view keeps stay known (a flood
    // of made-up spots must not grow without end; the history and the openings take a copy
    // that slips through as the same spot all the same).
    static constexpr qsizetype MaxKnown = 200000;
    static constexpr qsizetype MaxOffAir = 2000;

    explicit ReceiverHub(const Clock &clock, QObject *parent = nullptr);

    // Takes the spots of `source`, an object of any class with the signals
    // received(const spotmira::ReceivedSpots &) and stateChanged(const QString &); its
    // states are told as sourceStateChanged(name, state).
    template <typename Source> void addSource(Source *source, const QString &name)
    {
        connect(source, &Source::received, this, &ReceiverHub::take);
        connect(source, &Source::stateChanged, this,
                [this, name](const QString &state) { emit sourceStateChanged(name, state); });
    }

    // The kept spots heard on the air, newest first, each marked with its source.
    const Spots &spots() const { return m_shared; }
    // The decodes heard on the air that the view keeps, each with its receiver, oldest
    // first: the copies of one spot that two receivers heard both stay (compared).
    const ReceivedSpots &decodes() const { return m_decodes; }
    // The decodes played from a recording, oldest first.
    const ReceivedSpots &offAir() const { return m_offAir; }
    // Spots refused as copies of one taken before, and as unreadable (no time, frequency
    // or calls, or dated after the clock).
    qsizetype copies() const { return m_copies; }
    qsizetype refused() const { return m_refused; }

public slots:
    void take(const spotmira::ReceivedSpots &spots);
    // Lets go of the spots older than the view keeps.
    void prune();

signals:
    // Spots heard on the air that no source brought before, in the order they came, each
    // spot marked with its source (Spot::source).
    void arrived(const spotmira::ReceivedSpots &fresh);
    void offAirArrived(const spotmira::ReceivedSpots &spots);
    // The view's spots changed (new ones, or old ones let go).
    void spotsChanged();
    void sourceStateChanged(const QString &name, const QString &state);

private:
    void share();
    // Forgets the spots known from before `before` (UTC seconds).
    void forgetKnown(qint64 before);

    const Clock &m_clock;
    QList<Spot> m_kept;
    Spots m_shared = std::make_shared<const QList<Spot>>();
    // Every spot taken within KnownSeconds, with its time.
    QHash<SpotIdentity, qint64> m_known;
    ReceivedSpots m_decodes;
    ReceivedSpots m_offAir;
    qsizetype m_copies = 0;
    qsizetype m_refused = 0;
};

// The spot source of a receiver's kind.
SpotSource spotSourceOf(ReceiverSource source);

} // namespace spotmira
