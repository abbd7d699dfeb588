#pragma once

#include "receiver/received_spot.h"
#include "receiver/wsjtx_address.h"
#include "receiver/wsjtx_message.h"

#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <optional>

class QUdpSocket;

namespace spotmira {

class Clock;

// What a WSJT-X instance last told of itself: its Status (the reporter of its decodes) and
// where its messages come from (where a Replay request goes).
struct WsjtxInstance {
    // WSJT-X's id of the instance ("WSJT-X", or the "--rig-name" given).
    QString id;
    QString deCall;
    QString deGrid;
    quint64 dialHertz = 0;
    QString mode;
    // A Status has come: the decodes have a reporter.
    bool hasStatus = false;
    // The highest schema its Heartbeat offered.
    quint32 maxSchema = Wsjtx::LowestSchema;
    QHostAddress peer;
    quint16 peerPort = 0;
    // Spots made of its decodes since it was first heard.
    qint64 decodes = 0;
};

// The spot of `decode` as a WSPRnet listing row of it would read: the time is the slot's
// time on today's UTC date, yesterday's when that is ahead of `nowUtc`; the reporter is the
// instance's DE call and grid, the distance that between the two grids (0 when one is no
// locator). Calls and locators are written as the listing writes them: a hashed call without
// its brackets, a locator's subsquare in small letters. None, with the reason, when the
// decode has no call (or only the hash "<...>") or a value out of range.
struct WsjtxSpotReading {
    std::optional<ReceivedSpot> spot;
    QString failure;
};
WsjtxSpotReading wsjtxSpot(const Wsjtx::WsprDecode &decode, const WsjtxInstance &instance,
                           const QDateTime &nowUtc);

// Listens for the UDP messages of WSJT-X instances on one address (unicast, or a multicast
// group shared with other listeners) and gives their WSPR decodes as spots. Each instance is
// asked for a Replay when it is first heard, so the decodes it already holds come in too;
// its decodes wait for its first Status, which names their reporter. Datagrams that are no
// message are refused and counted; a log line a minute says how many.
class WsjtxListener : public QObject {
    Q_OBJECT
public:
    // At most this many instances are kept; the one heard longest ago makes room.
    static constexpr int MostInstances = 32;
    // Decodes kept per instance while its first Status has not come.
    static constexpr int MostWaitingDecodes = 1000;

    // `address` as the setting gives it ("127.0.0.1:2237", "239.255.0.1:2237"; empty: off).
    WsjtxListener(const QString &address, const Clock &clock, QObject *parent = nullptr);
    ~WsjtxListener() override;

    // Binds the address (and joins the group); stateChanged tells how it went.
    void start();
    // Closes the socket and forgets the instances.
    void stop();

    bool isListening() const;
    // The port bound; 0 when not listening.
    quint16 localPort() const;
    const QString &state() const { return m_state; }

    // The instances heard, in the order first heard.
    QList<WsjtxInstance> instances() const;
    std::optional<WsjtxInstance> instance(const QString &id) const;

    // Datagrams refused since start, and the reason of the last.
    qint64 refusedCount() const { return m_refused; }
    const QString &lastRefusal() const { return m_lastRefusal; }

signals:
    // The spots of the decodes of one batch of datagrams, in arrival order.
    void received(const spotmira::ReceivedSpots &spots);
    // "WSJT-X: listening on 127.0.0.1:2237", "WSJT-X: cannot listen on ...", ...
    void stateChanged(const QString &state);
    // An instance came, went or sent a new Status.
    void instancesChanged();

private:
    void readDatagrams();
    void take(const Wsjtx::Message &message, const QHostAddress &peer, quint16 peerPort,
              ReceivedSpots &spots);
    WsjtxInstance &instanceOf(const QString &id, const QHostAddress &peer, quint16 peerPort);
    void addSpot(const Wsjtx::WsprDecode &decode, WsjtxInstance &instance, ReceivedSpots &spots);
    void refuse(const QString &why);
    void setState(const QString &state);
    QString listeningState() const;

    const QString m_addressText;
    const Clock &m_clock;
    std::optional<WsjtxAddress> m_address;
    QUdpSocket *m_socket = nullptr;
    QString m_state;
    QHash<QString, WsjtxInstance> m_instances;
    QStringList m_order;
    QHash<QString, QList<Wsjtx::WsprDecode>> m_waiting;
    qint64 m_refused = 0;
    qint64 m_refusedSinceLog = 0;
    QString m_lastRefusal;
    QDateTime m_lastLog;
};

} // namespace spotmira
