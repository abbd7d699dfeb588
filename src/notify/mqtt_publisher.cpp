/*
 * Runs one whole MQTT exchange on the calling thread: log in, publish, collect acknowledgements,
 * disconnect. libmosquitto reports through C callbacks, which write into a Session on
 * publishMqtt's stack; its loops turn the network by hand and read those fields after each turn.
 * The callbacks run inside library calls on this same thread, so the Session needs no lock. One
 * deadline spans all the steps.
 */
#include "notify/mqtt_publisher.h"

#include <QDeadlineTimer>
#include <cstring>

#include <mosquitto.h>

#include <memory>
#include <mutex>

namespace spotmira {

namespace {

// What the callbacks have told so far. The library hands its address back to them as `data`, so it
// has to outlive the client.
struct Session {
    bool connected = false;
    // -1 until the broker refuses; then its answer code, which is above 0, as 0 means accepted.
    int refused = -1;
    int acknowledged = 0;
    bool disconnected = false;
};

void onConnect(mosquitto *, void *data, int rc)
{
    auto *session = static_cast<Session *>(data);
    if (rc == 0)
        session->connected = true;
    else
        session->refused = rc;
}

void onPublish(mosquitto *, void *data, int)
{
    // Message ids are not compared: this client publishes nothing but the one list, so a count is
    // enough.
    ++static_cast<Session *>(data)->acknowledged;
}

void onDisconnect(mosquitto *, void *data, int)
{
    static_cast<Session *>(data)->disconnected = true;
}

QString errorText(int rc)
{
    // The cause is in errno here, so this has to run before another call overwrites it.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

QString publishMqtt(const PushUrl &url, const QList<MqttMessage> &messages, int timeoutSeconds,
                    const std::atomic_bool *cancelled)
{
    // The library's set-up is not thread-safe, and several threads may publish at once.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    Session session;
    // Declared after `session`, so the client is destroyed first and no callback meets a dead
    // Session. Without an id the library makes a random one, which requires the clean session
    // asked for here.
    const std::unique_ptr<mosquitto, void (*)(mosquitto *)> client(
        mosquitto_new(nullptr, true, &session), mosquitto_destroy);
    if (!client)
        return QStringLiteral("the MQTT client could not be made");
    mosquitto *mosq = client.get();
    mosquitto_connect_callback_set(mosq, onConnect);
    mosquitto_publish_callback_set(mosq, onPublish);
    mosquitto_disconnect_callback_set(mosq, onDisconnect);
    // No user name means an anonymous login; a user without a password is sent as the name alone.
    if (!url.user.isEmpty())
        mosquitto_username_pw_set(mosq, url.user.toUtf8().constData(),
                                  url.password.isEmpty() ? nullptr
                                                         : url.password.toUtf8().constData());
    if (url.secure) {
        mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (const QByteArray file = qgetenv("SSL_CERT_FILE"); !file.isEmpty())
            mosquitto_tls_set(mosq, file.constData(), nullptr, nullptr, nullptr, nullptr);
    }
    // Shared by login and acknowledgements: of 20 s, a login that takes 15 leaves 5.
    const QDeadlineTimer deadline(qint64(timeoutSeconds) * 1000);
    const auto stopped = [&] { return (cancelled && cancelled->load()) || deadline.hasExpired(); };
    const auto why = [&](const QString &what) {
        if (cancelled && cancelled->load())
            return QStringLiteral("cancelled");
        return what.isEmpty()
                   ? QStringLiteral("no answer from the broker within %1 s").arg(timeoutSeconds)
                   : what;
    };
    // Non-blocking: a broker that never answers cannot hold the thread past the deadline.
    int rc = mosquitto_connect_async(mosq, url.host.toUtf8().constData(), url.effectivePort(), 30);
    if (rc != MOSQ_ERR_SUCCESS)
        return QStringLiteral("cannot reach the broker: ") + errorText(rc);
    // One turn of the network loop: at most a tenth of a second.
    const auto turn = [&]() -> QString {
        const int loop = mosquitto_loop(mosq, 100, 1);
        // "Not connected" is no failure here: the loops below judge by the Session's flags and the
        // deadline.
        if (loop != MOSQ_ERR_SUCCESS && loop != MOSQ_ERR_NO_CONN)
            return errorText(loop);
        return {};
    };
    while (!session.connected) {
        if (stopped())
            return why({});
        const QString failure = turn();
        // The broker's answer to the login, told by the callback or by the loop.
        if (session.refused >= 0)
            return QStringLiteral("the broker refused: ") +
                   QString::fromUtf8(mosquitto_connack_string(session.refused));
        if (!failure.isEmpty())
            return QStringLiteral("the broker connection failed: ") + failure;
        if (session.disconnected && !session.connected && session.refused < 0)
            return QStringLiteral("the broker closed the connection");
    }
    // Publishing only hands the message to the library; its acknowledgement arrives in the turns
    // that follow.
    for (const MqttMessage &message : messages) {
        const QByteArray topic = message.topic.toUtf8();
        rc = mosquitto_publish(mosq, nullptr, topic.constData(), int(message.payload.size()),
                               message.payload.constData(), 1, message.retain);
        if (rc != MOSQ_ERR_SUCCESS)
            return QStringLiteral("the broker did not take the message: ") + errorText(rc);
    }
    while (session.acknowledged < messages.size()) {
        if (stopped())
            return why({});
        if (const QString failure = turn(); !failure.isEmpty())
            return QStringLiteral("the broker connection failed: ") + failure;
        if (session.disconnected)
            return QStringLiteral("the broker closed the connection before acknowledging");
    }
    mosquitto_disconnect(mosq);
    // Gives the disconnect a chance to go out. Its result is ignored, since everything is
    // acknowledged by now.
    turn();
    return {};
}

} // namespace spotmira
