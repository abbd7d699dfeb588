/*
 * Turns the MQTT messages of a spot feed into listing rows and hands them on in batches. The
 * functions at the top are free of state: they read a broker's address, build the topics and judge
 * one JSON payload. Below them, a Session owns the libmosquitto client, whose callbacks post to
 * the feed's thread; there onMessage reads, filters and queues each payload and deliver emits the
 * queue. Flags, counters and pending spots are touched on the feed's thread alone, while blocking
 * work on a client goes to a lane of the background jobs. Each session has a number, and an event
 * with an older number is dropped.
 */
#include "receiver/pskr_feed.h"

#include "acquisition/wspr_live.h"
#include "map/geo.h"
#include "platform/clock.h"
#include "spots/spot_line.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QUuid>

#include <mosquitto.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace spotmira {

namespace Pskr {

namespace {

// The ranges are ASCII on purpose narrower than QChar's own letter test, so an accented letter
// fails here. An empty call fails too, which is how an unset call ends up without topics.
bool isPlainCall(QStringView call)
{
    if (call.isEmpty() || call.size() > 12)
        return false;
    return std::all_of(call.begin(), call.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// A call as a listing shows it: letters, digits and "/", at most 12.
bool isSpotCall(QStringView call)
{
    if (call.isEmpty() || call.size() > 12)
        return false;
    return std::all_of(call.begin(), call.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'/';
    });
}

// A locator read to 6 characters as the listing shows one; empty for none.
QString sixCharacterLocator(const QString &text)
{
    // The cut comes before the check, so "JO62QM35" is judged and listed as its first six
    // characters. A text that has no centre counts as no locator and does not refuse the spot.
    const QString locator = text.trimmed().left(6);
    return locatorCentre(locator) ? listingLocator(locator) : QString();
}

// Gives a JSON number as an integer, or nothing for another type, a missing value, a fraction such
// as 14.5 or a number outside low to high, both ends included. The range is tested before the cast
// because converting a double that qint64 cannot hold is undefined.
std::optional<qint64> wholeValue(const QJsonValue &value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high || number != std::floor(number))
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<BrokerAddress> BrokerAddress::of(const QString &text)
{
    QString rest = text.trimmed();
    BrokerAddress address;
    if (rest.startsWith(QLatin1String("mqtts://"), Qt::CaseInsensitive)) {
        address.tls = true;
        address.port = 8883;
        rest = rest.mid(8);
    } else if (rest.startsWith(QLatin1String("mqtt://"), Qt::CaseInsensitive)) {
        rest = rest.mid(7);
    }
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    // A text that ends in "]" is a bracketed IPv6 address without a port, whose colons belong to
    // the address. In any other text the last colon starts the port, so an IPv6 address has to be
    // written in brackets.
    if (colon >= 0 && !rest.endsWith(QLatin1Char(']'))) {
        bool ok = false;
        // toInt fails on an empty text, so "host:" is refused instead of falling back to the
        // default port.
        const int port = rest.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return std::nullopt;
        address.port = port;
        rest = rest.left(colon);
    }
    if (rest.startsWith(QLatin1Char('[')) && rest.endsWith(QLatin1Char(']')))
        rest = rest.mid(1, rest.size() - 2);
    // A host name or address only: nothing that would be read as more than one.
    const bool plain = !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) {
        // The colon is let through for IPv6 addresses, which have lost their brackets by now. A
        // path or a user name brings in "/" or "@" and so refuses the whole text.
        return c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u':';
    });
    // 253 characters is the longest a DNS name can be in its written form.
    if (!plain || rest.size() > 253)
        return std::nullopt;
    address.host = rest;
    return address;
}

QString BrokerAddress::text() const
{
    // The brackets that of() removed are put back around an IPv6 host, as otherwise its last group
    // and the port would run together: "::1" with port 1883 reads "[::1]:1883".
    return (host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host) +
           QLatin1Char(':') + QString::number(port);
}

QStringList topicsOf(const QString &call)
{
    // MQTT compares topics case by case, so " k1abc" has to become "K1ABC" before it goes into a
    // filter.
    const QString upper = call.trimmed().toUpper();
    if (!isPlainCall(upper))
        return {};
    QStringList topics;
    for (const char *mode : {"WSPR", "FST4W"}) {
        topics << QStringLiteral("pskr/filter/v2/+/%1/%2/#").arg(QLatin1String(mode), upper);
        topics << QStringLiteral("pskr/filter/v2/+/%1/+/%2/#").arg(QLatin1String(mode), upper);
    }
    return topics;
}

QString refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::TooLarge:
        return QStringLiteral("a payload larger than %1 bytes").arg(MaxPayload);
    case Refusal::NotJson:
        return QStringLiteral("a payload that is no JSON object");
    case Refusal::MissingValue:
        return QStringLiteral("a spot without its frequency, mode, report, time or calls");
    case Refusal::OtherMode:
        return QStringLiteral("a spot of a mode other than WSPR and FST4W");
    case Refusal::OtherCall:
        return QStringLiteral("a spot of other calls");
    case Refusal::OutOfRange:
        return QStringLiteral("a spot with a value out of its range");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new refusal is left without a text.
    return {};
}

// Checks run from the cheapest to the most detailed and the first one that fails names the
// refusal: size, JSON, types, mode, calls, ranges. `call` is matched in full apart from case, so
// with "K1ABC" a spot of "K1ABC/P" counts as one of other calls. A Reading holds a spot exactly
// when its refusal is None.
Reading readPayload(QByteArrayView payload, const QString &call)
{
    Reading reading;
    if (payload.size() > MaxPayload) {
        reading.refusal = Refusal::TooLarge;
        return reading;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reading.refusal = Refusal::NotJson;
        return reading;
    }
    const QJsonObject spot = document.object();
    const QJsonValue mode = spot.value(QLatin1String("md"));
    const QJsonValue sender = spot.value(QLatin1String("sc"));
    const QJsonValue receiver = spot.value(QLatin1String("rc"));
    const QJsonValue hertzValue = spot.value(QLatin1String("f"));
    const QJsonValue report = spot.value(QLatin1String("rp"));
    const QJsonValue heardAt = spot.value(QLatin1String("t"));
    // The type is checked and not just the presence: a frequency sent as a string is refused here.
    // The locators, the sequence number and "t_tx" are optional and therefore not in this test.
    if (!mode.isString() || !sender.isString() || !receiver.isString() || !hertzValue.isDouble() ||
        !report.isDouble() || !heardAt.isDouble()) {
        reading.refusal = Refusal::MissingValue;
        return reading;
    }
    const QString modeText = mode.toString();
    if (modeText.compare(QLatin1String("WSPR"), Qt::CaseInsensitive) != 0 &&
        modeText.compare(QLatin1String("FST4W"), Qt::CaseInsensitive) != 0) {
        reading.refusal = Refusal::OtherMode;
        return reading;
    }
    const QString txCall = sender.toString().trimmed();
    const QString rxCall = receiver.toString().trimmed();
    if (txCall.compare(call, Qt::CaseInsensitive) != 0 &&
        rxCall.compare(call, Qt::CaseInsensitive) != 0) {
        reading.refusal = Refusal::OtherCall;
        return reading;
    }
    // Whole numbers within what a listing row holds; the time of the transmission when the
    // feed gives it, the report's otherwise.
    const std::optional<qint64> hertz = wholeValue(hertzValue, 1, 1e11);
    const std::optional<qint64> snr = wholeValue(report, -99, 99);
    const QJsonValue sent = spot.value(QLatin1String("t_tx"));
    // The choice between the two times goes by type alone. A "t_tx" that is a number but
    // fractional or out of range refuses the spot; it does not fall back to "t".
    const std::optional<qint64> seconds =
        wholeValue(sent.isDouble() ? sent : heardAt, 0, 253402300799.0);
    // The upper bound is 2^53, up to which a double holds every whole number exactly; beyond it
    // two different sequence numbers could compare equal.
    const std::optional<qint64> sequence =
        wholeValue(spot.value(QLatin1String("sq")), 0, 9007199254740992.0);
    // The sequence is left out of this test: a spot without a usable one is still taken, only
    // without the check for duplicates.
    if (!hertz || !snr || !seconds || !isSpotCall(txCall) || !isSpotCall(rxCall)) {
        reading.refusal = Refusal::OutOfRange;
        return reading;
    }
    const QString txGrid = sixCharacterLocator(spot.value(QLatin1String("sl")).toString());
    const QString rxGrid = sixCharacterLocator(spot.value(QLatin1String("rl")).toString());
    SpotComposer composer;
    reading.spot = WsprLive::spotOf(WsprLive::SpotValues{*seconds, *hertz, *snr, 0, 0,
                                                         locatorKm(txGrid, rxGrid), txCall, txGrid,
                                                         rxCall, rxGrid},
                                    composer);
    if (!reading.spot)
        reading.refusal = Refusal::OutOfRange;
    // -1 lies below the range accepted above, so it cannot be mistaken for a real sequence number.
    reading.sequence = sequence.value_or(-1);
    return reading;
}

} // namespace Pskr

namespace {

// How many sequence numbers are kept to know a spot that came twice.
constexpr qsizetype RecentSpots = 2048;

void initialiseLibrary()
{
    // The library's initialisation is global to the process, while several feeds may be started,
    // so it is run once for all of them.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString connectionText(int code)
{
    return QString::fromUtf8(mosquitto_connack_string(code));
}

} // namespace

// The libmosquitto client and its network thread. Its callbacks run on that thread and only
// post to the feed's thread, each marked with the session's number: a session being closed
// may still tell of itself, and is not heard. Opened and closed on a thread of the feed's
// jobs: the name lookup and connection, and the wait for the network thread to end, block.
struct PskrFeed::Session {
    BackgroundJobs *jobs = nullptr;
    PskrFeed *feed = nullptr;
    quint64 number = 0;
    mosquitto *client = nullptr;
    QStringList topics;

    // The order is binding. The disconnect makes the network loop end, loop_stop without force
    // then waits for its thread, and only after that may the client be freed, as the thread uses
    // it until its end. Callbacks may still run during the wait; the members they read are alive
    // until this body has returned.
    ~Session()
    {
        if (!client)
            return;
        mosquitto_disconnect(client);
        mosquitto_loop_stop(client, false);
        mosquitto_destroy(client);
    }

    // The feed and the number are copied into the post instead of `this`, because the session may
    // be destroyed before the feed's thread gets to it.
    void tell(std::function<void(PskrFeed &, quint64)> call) const
    {
        jobs->post([feed = feed, number = number, call = std::move(call)] { call(*feed, number); });
    }

    static void connected(mosquitto *client, void *data, int code)
    {
        auto *session = static_cast<Session *>(data);
        // Subscribing here, not once after opening, is what restores the topics after a lost
        // connection: the client uses clean sessions, so the broker keeps no subscriptions between
        // connections.
        if (code == 0) {
            for (const QString &topic : std::as_const(session->topics))
                mosquitto_subscribe(client, nullptr, topic.toUtf8().constData(), 0);
        }
        session->tell([code](PskrFeed &feed, quint64 number) { feed.onConnected(number, code); });
    }
    // Runs once for each acknowledged topic, so four times per connection; onSubscribed acts on
    // the first and ignores the rest.
    static void subscribed(mosquitto *, void *data, int, int, const int *)
    {
        static_cast<Session *>(data)->tell(
            [](PskrFeed &feed, quint64 number) { feed.onSubscribed(number); });
    }
    static void disconnected(mosquitto *, void *data, int code)
    {
        static_cast<Session *>(data)->tell(
            [code](PskrFeed &feed, quint64 number) { feed.onDisconnected(number, code); });
    }
    static void message(mosquitto *, void *data, const mosquitto_message *message)
    {
        // A payload too large to be a spot is not copied: its size alone refuses it.
        QByteArray payload =
            message->payloadlen > Pskr::MaxPayload
                ? QByteArray(Pskr::MaxPayload + 1, ' ')
                : QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
        // The library owns the message only for the length of the callback, so the post carries
        // the copy made above.
        static_cast<Session *>(data)->tell(
            [payload = std::move(payload)](PskrFeed &feed, quint64 number) {
                feed.onMessage(number, payload);
            });
    }
};

// The broker's text is parsed here, but one that cannot be read is reported only by start(), when
// somebody can be connected to the signal.
PskrFeed::PskrFeed(const QString &broker, const QString &call, const QString &caFile,
                   QObject *parent)
    : QObject(parent), m_brokerText(broker), m_call(call.trimmed().toUpper()), m_caFile(caFile),
      m_broker(Pskr::BrokerAddress::of(broker))
{
    // With an interval of 0 the timer fires once the event loop has handled what is waiting, so
    // payloads that arrive in a burst go out as one list.
    m_deliver.setSingleShot(true);
    m_deliver.setInterval(0);
    connect(&m_deliver, &QTimer::timeout, this, &PskrFeed::deliver);
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &PskrFeed::startAgain);
    m_lane = &m_jobs.newLane();
}

// The jobs end last of the members (declared first): closing a session waits for its
// network thread, whose posts the jobs drop once cancelled.
PskrFeed::~PskrFeed()
{
    closeSession();
}

// Bad values are corrected, not refused: (0, 0) becomes 1 and 1, (5, 2) becomes 5 and 5. An open
// session keeps the delays it was made with; the next one gets the new ones.
void PskrFeed::setReconnectDelays(int least, int most)
{
    m_leastDelay = std::max(1, least);
    m_mostDelay = std::max(m_leastDelay, most);
}

void PskrFeed::start()
{
    if (m_running)
        return;
    if (!m_broker) {
        setState(
            QStringLiteral("PSK Reporter feed: \"%1\" is no broker address").arg(m_brokerText));
        return;
    }
    if (Pskr::topicsOf(m_call).isEmpty()) {
        setState(QStringLiteral("PSK Reporter feed: \"%1\" is no call of letters and digits "
                                "(set My call)")
                     .arg(m_call));
        return;
    }
    initialiseLibrary();
    if (!openSession())
        return;
    // Set last, so a failed start leaves the feed stopped and start() can be called again. No
    // event is missed by this, since the callbacks' posts are handled after this function has
    // returned.
    m_running = true;
}

void PskrFeed::stop()
{
    if (!m_running)
        return;
    closeSession();
    m_running = false;
    m_subscribed = false;
    m_watchdog.stop();
    // Spots already counted as taken are handed on before the stop is announced, instead of being
    // left in the queue.
    deliver();
    setState(QStringLiteral("Stopped the PSK Reporter feed"));
}

// Makes a client, sets it up on this thread and queues the blocking connection on the lane. True
// means only that the attempt is under way; success shows later in onSubscribed. On a failure the
// local pointer is the only owner, so the half-made client is freed on return.
bool PskrFeed::openSession()
{
    auto session = std::make_shared<Session>();
    session->jobs = &m_jobs;
    session->feed = this;
    // Raising the number is what makes events of the earlier sessions stale, including those
    // already posted.
    session->number = ++m_sessions;
    session->topics = Pskr::topicsOf(m_call);
    // A client id of its own: two copies of the program never push each other off.
    const QByteArray id =
        "spotmira-" + QUuid::createUuid().toString(QUuid::Id128).left(16).toLatin1();
    // The raw pointer becomes the callbacks' data. It stays valid as long as the client does,
    // since the Session itself destroys the client.
    session->client = mosquitto_new(id.constData(), true, session.get());
    if (!session->client) {
        setState(QStringLiteral("PSK Reporter feed: the MQTT client could not be made"));
        return false;
    }
    mosquitto *client = session->client;
    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_reconnect_delay_set(client, unsigned(m_leastDelay), unsigned(m_mostDelay), true);
    if (m_broker->tls) {
        // libmosquitto needs a certificate file or a directory, so exactly one of the two is
        // passed: the given file, or the system's directory when none is set.
        const QByteArray caFile = QFile::encodeName(m_caFile);
        const int tls = mosquitto_tls_set(client, m_caFile.isEmpty() ? nullptr : caFile.constData(),
                                          m_caFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr,
                                          nullptr, nullptr);
        if (tls != MOSQ_ERR_SUCCESS) {
            setState(QStringLiteral("PSK Reporter feed: TLS cannot be set up: %1")
                         .arg(QString::fromUtf8(mosquitto_strerror(tls))));
            return false;
        }
        // The broker's certificate must be vouched for and name the host connected to.
        mosquitto_tls_opts_set(client, 1, nullptr, nullptr);
        mosquitto_tls_insecure_set(client, false);
    }
    // The callbacks are in place before the network thread starts, so it cannot report anything
    // unheard.
    mosquitto_connect_callback_set(client, &Session::connected);
    mosquitto_subscribe_callback_set(client, &Session::subscribed);
    mosquitto_disconnect_callback_set(client, &Session::disconnected);
    mosquitto_message_callback_set(client, &Session::message);
    setState(QStringLiteral("Connecting to %1").arg(m_broker->text()));
    // Host and port are copied so that the job, on another thread, does not read the feed's
    // members. The job also shares ownership of the session, which keeps the client alive if the
    // session is closed while the connection is still being made.
    const QByteArray host = m_broker->host.toUtf8();
    const int port = m_broker->port;
    m_lane->queue([session, host, port](const std::atomic_bool &) -> BackgroundJobs::Continuation {
        // A first connection that fails is made again by the network thread, as a lost one.
        mosquitto_connect_async(session->client, host.constData(), port, 60);
        // Without a network thread no callback would ever tell of the failure, so the continuation
        // reports it itself, with -1 as the mark that onDisconnected looks for.
        const int loop = mosquitto_loop_start(session->client);
        if (loop == MOSQ_ERR_SUCCESS)
            return {};
        return
            [feed = session->feed, number = session->number] { feed->onDisconnected(number, -1); };
    });
    m_session = std::move(session);
    // Should the network thread give up (it does after some failures, a TLS one among
    // them), the session is made anew.
    m_watchdog.start(std::chrono::seconds(m_mostDelay * 2 + 5));
    return true;
}

// Hands the session to the lane, because its destructor waits for the network thread and would
// hold up the caller. The member is empty at once, so a second call does nothing.
void PskrFeed::closeSession()
{
    if (!m_session)
        return;
    m_lane->queue([session = std::exchange(m_session, {})](
                      const std::atomic_bool &) mutable -> BackgroundJobs::Continuation {
        // Dropped explicitly inside the job, so this reference is not left to end wherever the job
        // object happens to be destroyed.
        session.reset();
        return {};
    });
}

void PskrFeed::startAgain()
{
    if (!m_running || m_subscribed)
        return;
    setState(QStringLiteral("No subscription on %1 yet; connecting again").arg(m_broker->text()));
    closeSession();
    openSession();
}

void PskrFeed::onConnected(quint64 session, int code)
{
    // Both tests are needed: the number rules out replaced sessions, but stop() leaves m_sessions
    // as it is, so only m_running rules out late events of a stopped one. A successful connection
    // changes no state here, as spots come only once a topic is subscribed.
    if (!m_running || session != m_sessions)
        return;
    if (code != 0)
        setState(QStringLiteral("%1 refused the connection: %2")
                     .arg(m_broker->text(), connectionText(code)));
}

void PskrFeed::onSubscribed(quint64 session)
{
    if (!m_running || m_subscribed || session != m_sessions)
        return;
    m_subscribed = true;
    // From here libmosquitto's own reconnecting is relied on; the watchdog runs again from the
    // next disconnection.
    m_watchdog.stop();
    setState(QStringLiteral("Subscribed to the WSPR and FST4W spots of %1 on %2")
                 .arg(m_call, m_broker->text()));
}

void PskrFeed::onDisconnected(quint64 session, int code)
{
    if (!m_running || session != m_sessions)
        return;
    m_subscribed = false;
    // A running watchdog is left alone: were it started afresh at each failed attempt, repeated
    // failures could put it off for ever. With the default longest delay of 120 s it waits 2 * 120
    // + 5 = 245 s.
    if (!m_watchdog.isActive())
        m_watchdog.start(std::chrono::seconds(m_mostDelay * 2 + 5));
    setState(code < 0 ? QStringLiteral("PSK Reporter feed: its network thread cannot start")
                      : QStringLiteral("Connection to %1 lost (%2); trying again")
                            .arg(m_broker->text(), QString::fromUtf8(mosquitto_strerror(code))));
}

// Takes a payload through reading, the clock check and the duplicate check before queueing it. A
// duplicate is dropped silently and counts neither as taken nor as refused.
void PskrFeed::onMessage(quint64 session, const QByteArray &payload)
{
    if (!m_running || session != m_sessions)
        return;
    Pskr::Reading reading = Pskr::readPayload(payload, m_call);
    const qint64 now = nowSeconds();
    // readPayload knows no current time, so a spot from the future is caught here and refused like
    // any other value out of range.
    if (reading.spot && reading.spot->time() && isAheadOfClock(*reading.spot->time(), now))
        reading.refusal = Pskr::Refusal::OutOfRange;
    if (reading.refusal != Pskr::Refusal::None) {
        m_refusals.refuse(Pskr::refusalText(reading.refusal));
        tellRefusals(now);
        return;
    }
    if (reading.sequence >= 0) {
        if (m_recent.contains(reading.sequence))
            return;
        m_recent.insert(reading.sequence);
        // The set answers the lookup and the list remembers the order; they must hold the same
        // numbers. When the 2049th is added, the oldest leaves both, and a repeat of it would be
        // taken as new.
        m_recentOrder << reading.sequence;
        if (m_recentOrder.size() > RecentSpots)
            m_recent.remove(m_recentOrder.takeFirst());
    }
    ++m_taken;
    m_pending << ReceivedSpot{std::move(*reading.spot), ReceiverSource::Pskr, m_broker->text(),
                              false};
    m_deliver.start();
}

void PskrFeed::deliver()
{
    if (m_pending.isEmpty())
        return;
    // The queue is emptied before the signal, so a slot that calls stop(), and through it
    // deliver(), cannot send the same spots twice.
    const ReceivedSpots spots = std::exchange(m_pending, {});
    emit received(spots);
}

void PskrFeed::tellRefusals(qint64 now)
{
    // Emits directly instead of through setState, so a summary with the same words as the last is
    // still told. Storing it in m_state lets the next ordinary state be announced even if it was
    // the one before the summary.
    if (const std::optional<QString> told = m_refusals.due(now, QStringLiteral("PSK Reporter feed"),
                                                           QStringLiteral("payload(s)"))) {
        m_state = *told;
        emit stateChanged(*told);
    }
}

qint64 PskrFeed::nowSeconds() const
{
    // A clock set by setClock replaces the system's, for the future check and the timing of
    // refusals alike; without one the system's UTC time is used.
    return (m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch();
}

void PskrFeed::setState(const QString &state)
{
    if (state == m_state)
        return;
    // Stored before the signal, so a slot that causes another state change compares against the
    // new text.
    m_state = state;
    emit stateChanged(state);
}

} // namespace spotmira
