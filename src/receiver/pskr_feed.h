#pragma once

#include "platform/background_jobs.h"
#include "receiver/received_spot.h"
#include "receiver/refusal_tally.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

namespace spotmira {

class Clock;

namespace Pskr {

// Where the feed's broker is: "mqtts://host[:port]" (TLS, port 8883 unless given),
// "mqtt://host[:port]" or "host[:port]" (plain, port 1883 unless given).
struct BrokerAddress {
    QString host;
    int port = 1883;
    bool tls = false;

    // The address of a text; nothing for one that names no host or a port out of range.
    static std::optional<BrokerAddress> of(const QString &text);
    // "host:port", as the spots' receiver and the state say it.
    QString text() const;
};

// The topics that carry the spots of `call` as sender and as receiver in WSPR and FST4W:
// "pskr/filter/v2/+/WSPR/CALL/#", "pskr/filter/v2/+/WSPR/+/CALL/#" and the same for FST4W.
// None for a call that is not letters and digits alone: a "/", "+" or "#" would change
// the topic's levels or match other calls.
QStringList topicsOf(const QString &call);

// Why a payload was not taken, as a log line says it.
enum class Refusal { None, TooLarge, NotJson, MissingValue, OtherMode, OtherCall, OutOfRange };
QString refusalText(Refusal refusal);

// The largest payload read; the feed's are a few hundred bytes.
inline constexpr qsizetype MaxPayload = 4096;

// A spot of one payload of the feed ("sq", "f", "md", "rp", "t", "t_tx", "sc", "sl", "rc",
// "rl", ...) when its mode is WSPR or FST4W and `call` is its sender or receiver: the cells
// of the listing row of the same spot, its time that of the transmission ("t_tx", else
// "t"), the distance from the two locators. The feed tells no drift nor power: both are 0.
struct Reading {
    Refusal refusal = Refusal::None;
    std::optional<Spot> spot;
    qint64 sequence = -1;
};
Reading readPayload(QByteArrayView payload, const QString &call);

} // namespace Pskr

// Subscribes to PSK Reporter's MQTT feed for the spots of the user's call, as sender and as
// receiver, in WSPR and FST4W. The connection is libmosquitto's, on the network thread of
// its own that mosquitto_loop_start runs; each payload is handed to this object's thread
// (queued) and read there. A lost connection is made again after 1 s, then ever longer up
// to 2 minutes; a session that has found no subscription for twice that long is made anew
// (libmosquitto's thread gives up after some failures, a TLS one among them). A payload that
// is too large, no spot, of another mode or call is refused and counted, never a reason to
// drop the connection.
class PskrFeed : public QObject {
    Q_OBJECT
public:
    // `broker` as BrokerAddress::of reads it; `caFile` the certificates that vouch for a TLS
    // broker (empty: the system's).
    PskrFeed(const QString &broker, const QString &call, const QString &caFile = {},
             QObject *parent = nullptr);
    ~PskrFeed() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }
    // Subscribed on the broker now.
    bool isSubscribed() const { return m_subscribed; }
    // The waits before reconnecting, in seconds: from `least`, doubled up to `most`.
    void setReconnectDelays(int least, int most);
    void setClock(const Clock *clock) { m_clock = clock; }

    qint64 taken() const { return m_taken; }
    qint64 refused() const { return m_refusals.total(); }

signals:
    void received(const spotmira::ReceivedSpots &spots);
    // "Connecting to HOST:PORT", "Subscribed to the spots of CALL on HOST:PORT",
    // "Connection to HOST:PORT lost: ...; trying again", refusals at most once a minute,
    // "Stopped", or why the feed cannot start.
    void stateChanged(const QString &state);

private:
    struct Session;

    void setState(const QString &state);
    bool openSession();
    void closeSession();
    // The watchdog's: no subscription for long, the session is made anew.
    void startAgain();
    // On this object's thread: the network thread's events, of session `session`.
    void onConnected(quint64 session, int code);
    void onSubscribed(quint64 session);
    void onDisconnected(quint64 session, int code);
    void onMessage(quint64 session, const QByteArray &payload);
    void deliver();
    void tellRefusals(qint64 nowSeconds);
    qint64 nowSeconds() const;

    // First, so that it ends last: its lane closes the sessions.
    BackgroundJobs m_jobs;
    BackgroundJobs::Lane *m_lane = nullptr;
    QString m_brokerText;
    QString m_call;
    QString m_caFile;
    std::optional<Pskr::BrokerAddress> m_broker;
    int m_leastDelay = 1;
    int m_mostDelay = 120;
    const Clock *m_clock = nullptr;
    std::shared_ptr<Session> m_session;
    // The number of the latest session.
    quint64 m_sessions = 0;
    bool m_running = false;
    bool m_subscribed = false;
    QString m_state;
    ReceivedSpots m_pending;
    QTimer m_deliver;
    QTimer m_watchdog;
    // The sequence numbers of the latest spots: a spot that two subscriptions both match
    // (the call as sender and receiver) comes once.
    QList<qint64> m_recentOrder;
    QSet<qint64> m_recent;
    qint64 m_taken = 0;
    RefusalTally m_refusals;
};

} // namespace spotmira
