/*
 * Receives WSJT-X's UDP messages and turns their WSPR decodes into received spots. start() binds
 * the socket; readDatagrams() then parses each datagram, hands it to take() and emits the spots of
 * one turn as a single batch. The reporter's call comes from an instance's Status and not from the
 * decode, so decodes wait in m_waiting until that call is known. m_instances and m_order hold the
 * same ids and have to change together. Unusable input goes to refuse(), and setState() tells a
 * state only when it differs from the last.
 */
#include "receiver/wsjtx_listener.h"

#include "acquisition/wspr_live.h"
#include "map/geo.h"
#include "platform/clock.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimeZone>
#include <QUdpSocket>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace spotmira {

namespace {

// Datagrams read in one go before the event loop gets its turn back: a flood does not keep
// the window from answering (the socket stays readable, so the rest come next turn).
constexpr int MostDatagramsPerTurn = 2000;

// The call as the listing shows it: a hashed call of a type 3 message without its brackets.
QString listingCall(const QString &call)
{
    const QString trimmed = call.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('<')) &&
        trimmed.endsWith(QLatin1Char('>')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

} // namespace

// Joins a decode with the reporter's call and grid that the instance's Status gave, so it is
// called only once that call is known. A result without a spot carries the reason for refuse().
WsjtxSpotReading wsjtxSpot(const Wsjtx::WsprDecode &decode, const WsjtxInstance &instance,
                           const QDateTime &nowUtc)
{
    const QString call = listingCall(decode.call);
    // "<...>": the hash of a call the decoder has not yet heard in full.
    if (call.isEmpty() || call == QLatin1String("..."))
        return {std::nullopt, QStringLiteral("a decode without a call")};
    const QString grid = listingLocator(decode.grid);
    const QString reporterGrid = listingLocator(instance.deGrid);
    const QDateTime now = nowUtc.toUTC();
    // The message gives only the time of day. Today's date is tried first, and a slot that would
    // lie ahead of the clock belongs to yesterday: a decode of 23:58 read at 00:01 becomes 23:58
    // of the day before.
    QDateTime slot(now.date(), QTime::fromMSecsSinceStartOfDay(int(decode.msecsSinceMidnight)),
                   Qt::UTC);
    if (slot > now)
        slot = slot.addDays(-1);
    // The frequency comes unsigned; it is capped before the conversion, as a value above the
    // signed range would turn negative.
    const WsprLive::SpotValues values{
        slot.toSecsSinceEpoch(),
        qint64(std::min<quint64>(decode.hertz, std::numeric_limits<qint64>::max())),
        decode.snr,
        decode.drift,
        decode.dbm,
        locatorKm(grid, reporterGrid),
        call,
        grid,
        instance.deCall,
        reporterGrid};
    // The source given here does not last: ReceiverHub::take() marks the spot anew from
    // ReceivedSpot::source.
    std::optional<Spot> spot = WsprLive::spotOf(values, SpotSource::Wsprnet);
    if (!spot)
        return {std::nullopt, QStringLiteral("a decode with a value out of range")};
    return {ReceivedSpot{std::move(*spot), ReceiverSource::Wsjtx, instance.id, decode.offAir}, {}};
}

WsjtxListener::WsjtxListener(const QString &address, const Clock &clock, QObject *parent)
    : QObject(parent), m_addressText(address.trimmed()), m_clock(clock)
{
}

WsjtxListener::~WsjtxListener() = default;

bool WsjtxListener::isListening() const
{
    return m_socket && m_socket->state() == QAbstractSocket::BoundState;
}

quint16 WsjtxListener::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void WsjtxListener::start()
{
    // Drops an earlier socket and its instances first, so start() also serves as a restart.
    stop();
    const WsjtxAddressReading reading = readWsjtxAddress(m_addressText);
    if (!reading.failure.isEmpty()) {
        setState(QStringLiteral("WSJT-X: not listening, the address %1").arg(reading.failure));
        return;
    }
    if (!reading.address) {
        setState(QStringLiteral("WSJT-X: off"));
        return;
    }
    m_address = reading.address;
    m_socket = new QUdpSocket(this);
    bool bound = false;
    if (m_address->isMulticast()) {
        // Every listener on the machine binds the group's port and joins the group; WSJT-X
        // sends on the interfaces its settings name, the loopback one by default.
        const QHostAddress any = m_address->host.protocol() == QAbstractSocket::IPv6Protocol
                                     ? QHostAddress(QHostAddress::AnyIPv6)
                                     : QHostAddress(QHostAddress::AnyIPv4);
        // Both flags are needed for several programs to hold the same port; without them a second
        // listener's bind could fail.
        bound = m_socket->bind(any, m_address->port,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        // The group is joined on each usable interface by itself, and one success is enough. The
        // loopback interface is tried even when it does not claim multicast, since messages from
        // the same machine may come that way.
        int joined = 0;
        for (const QNetworkInterface &face : QNetworkInterface::allInterfaces()) {
            const auto flags = face.flags();
            if (!bound || !(flags & QNetworkInterface::IsUp) ||
                (!(flags & QNetworkInterface::CanMulticast) &&
                 !(flags & QNetworkInterface::IsLoopBack)))
                continue;
            if (m_socket->joinMulticastGroup(m_address->host, face))
                ++joined;
        }
        // Only for a socket that did bind; a failed bind skips every interface above and is
        // reported further down with its own error.
        if (bound && joined == 0) {
            setState(QStringLiteral("WSJT-X: cannot join %1 on any interface (%2)")
                         .arg(m_address->text(), m_socket->errorString()));
            delete m_socket;
            m_socket = nullptr;
            return;
        }
    } else {
        // A single address is bound without the sharing flags, for one listener alone.
        bound = m_socket->bind(m_address->host, m_address->port);
    }
    if (!bound) {
        setState(QStringLiteral("WSJT-X: cannot listen on %1: %2")
                     .arg(m_address->text(), m_socket->errorString()));
        delete m_socket;
        m_socket = nullptr;
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &WsjtxListener::readDatagrams);
    setState(listeningState());
}

void WsjtxListener::stop()
{
    // Noted before the socket goes, so that stopping an idle listener, as the first start() does,
    // tells no "stopped" state.
    const bool wasListening = m_socket != nullptr;
    delete m_socket;
    m_socket = nullptr;
    const bool hadInstances = !m_instances.isEmpty();
    m_instances.clear();
    m_order.clear();
    m_waiting.clear();
    if (hadInstances)
        emit instancesChanged();
    if (wasListening)
        setState(QStringLiteral("WSJT-X: stopped"));
}

QList<WsjtxInstance> WsjtxListener::instances() const
{
    QList<WsjtxInstance> list;
    // m_order gives the order in which the instances were first heard, which the hash does not
    // keep.
    for (const QString &id : m_order)
        list << m_instances.value(id);
    return list;
}

std::optional<WsjtxInstance> WsjtxListener::instance(const QString &id) const
{
    const auto found = m_instances.constFind(id);
    return found == m_instances.cend() ? std::nullopt : std::optional(*found);
}

void WsjtxListener::readDatagrams()
{
    ReceivedSpots spots;
    // The socket is tested on every round because take() emits signals, and a slot that calls
    // stop() leaves m_socket null.
    for (int i = 0; m_socket && i < MostDatagramsPerTurn && m_socket->hasPendingDatagrams(); ++i) {
        // One byte more than a message may have, so that a larger datagram is seen as one.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(Wsjtx::MostDatagramBytes + 1);
        const Wsjtx::Reading reading = Wsjtx::read(datagram.data());
        if (!reading.ok()) {
            refuse(reading.failure);
            continue;
        }
        take(reading.message, datagram.senderAddress(), quint16(datagram.senderPort()), spots);
    }
    if (!spots.isEmpty())
        emit received(spots);
}

void WsjtxListener::take(const Wsjtx::Message &message, const QHostAddress &peer, quint16 peerPort,
                         ReceivedSpots &spots)
{
    using namespace Wsjtx;
    if (message.id.isEmpty()) {
        refuse(QStringLiteral("a message without an instance id"));
        return;
    }
    // Handled before instanceOf(), so a Close from an unknown id does not create an instance. An
    // id heard again after its Close counts as new.
    if (message.type == Type::Close) {
        if (m_instances.remove(message.id)) {
            m_order.removeOne(message.id);
            m_waiting.remove(message.id);
            emit instancesChanged();
            setState(listeningState());
        }
        return;
    }
    // Messages to WSJT-X (a Replay another listener sent) and those of other modes say
    // nothing of an instance.
    if (std::holds_alternative<Other>(message.body))
        return;
    // From here on a Heartbeat, a Status or a decode is enough to make the instance known.
    WsjtxInstance &instance = instanceOf(message.id, peer, peerPort);
    if (const auto *beat = std::get_if<Heartbeat>(&message.body)) {
        instance.maxSchema = std::clamp(beat->maxSchema, LowestSchema, HighestSchema);
    } else if (const auto *status = std::get_if<Status>(&message.body)) {
        // Compared before the fields are overwritten. A Status that repeats the known values then
        // emits nothing.
        const bool changed = !instance.hasStatus || instance.deCall != status->deCall ||
                             instance.deGrid != status->deGrid ||
                             instance.dialHertz != status->dialHertz ||
                             instance.mode != status->mode;
        instance.deCall = status->deCall;
        instance.deGrid = status->deGrid;
        instance.dialHertz = status->dialHertz;
        instance.mode = status->mode;
        instance.hasStatus = true;
        // The call has just been stored, so the waiting decodes can become spots now. take() on
        // the hash removes the list as it returns it, so each decode is used once.
        if (!instance.deCall.isEmpty()) {
            for (const WsprDecode &decode : m_waiting.take(instance.id))
                addSpot(decode, instance, spots);
        }
        if (changed) {
            emit instancesChanged();
            setState(listeningState());
        }
    } else if (const auto *decode = std::get_if<WsprDecode>(&message.body)) {
        if (instance.hasStatus && !instance.deCall.isEmpty()) {
            addSpot(*decode, instance, spots);
        } else {
            // Also reached when a Status came but with an empty call. At the limit the oldest
            // waiting decode makes room for the new one.
            QList<WsprDecode> &waiting = m_waiting[instance.id];
            if (waiting.size() >= MostWaitingDecodes)
                waiting.removeFirst();
            waiting << *decode;
        }
    }
}

// Returns the entry of the id, with its peer brought up to date by each message. An unknown id
// gets a new entry and is asked for its earlier decodes.
WsjtxInstance &WsjtxListener::instanceOf(const QString &id, const QHostAddress &peer,
                                         quint16 peerPort)
{
    auto found = m_instances.find(id);
    if (found != m_instances.end()) {
        found->peer = peer;
        found->peerPort = peerPort;
        return *found;
    }
    // The one first heard goes, even if it is still sending. Its next message then makes it a new
    // instance, which has to wait for a Status again.
    if (m_order.size() >= MostInstances) {
        const QString oldest = m_order.takeFirst();
        m_instances.remove(oldest);
        m_waiting.remove(oldest);
    }
    WsjtxInstance made;
    made.id = id;
    made.peer = peer;
    made.peerPort = peerPort;
    m_order << id;
    // Entered in both containers before the signals below, so that a slot asking for instances()
    // already finds it.
    found = m_instances.insert(id, made);
    // WSJT-X answers a Replay with the decodes its window holds.
    if (m_socket && !peer.isNull() && peerPort != 0)
        m_socket->writeDatagram(Wsjtx::replayRequest(id), peer, peerPort);
    emit instancesChanged();
    setState(listeningState());
    return *found;
}

void WsjtxListener::addSpot(const Wsjtx::WsprDecode &decode, WsjtxInstance &instance,
                            ReceivedSpots &spots)
{
    // The clock is read when the spot is made, not when the decode came; for a decode that waited,
    // the date is worked out from this later moment.
    WsjtxSpotReading reading = wsjtxSpot(decode, instance, m_clock.nowUtc());
    if (!reading.spot) {
        refuse(reading.failure);
        return;
    }
    ++instance.decodes;
    spots << std::move(*reading.spot);
}

void WsjtxListener::refuse(const QString &why)
{
    ++m_refused;
    ++m_refusedSinceLog;
    m_lastRefusal = why;
    const QDateTime now = m_clock.nowUtc();
    // The first refusal is logged at once with a count of 1. If 499 more follow within the minute,
    // they stay silent, and the next one at 60 seconds logs 500. A clock set back logs at once, as
    // the wait could otherwise last far longer than a minute.
    if (!m_lastLog.isValid() || m_lastLog.secsTo(now) >= 60 || now < m_lastLog) {
        qWarning().noquote() << QStringLiteral("WSJT-X: %1 datagram(s) refused, the last: %2")
                                    .arg(m_refusedSinceLog)
                                    .arg(why);
        m_refusedSinceLog = 0;
        m_lastLog = now;
    }
}

void WsjtxListener::setState(const QString &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(m_state);
}

QString WsjtxListener::listeningState() const
{
    // Needs m_address, so it may be called only after start() has read a valid one.
    QString state = QStringLiteral("WSJT-X: listening on %1").arg(m_address->text());
    QStringList heard;
    for (const QString &id : m_order) {
        const WsjtxInstance &instance = m_instances[id];
        // An instance whose call is not known yet is shown by its id alone.
        heard << (instance.deCall.isEmpty() ? id
                                            : QStringLiteral("%1 (%2)").arg(id, instance.deCall));
    }
    if (!heard.isEmpty())
        state += QStringLiteral("; heard: ") + heard.join(QStringLiteral(", "));
    return state;
}

} // namespace spotmira
