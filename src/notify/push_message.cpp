/*
 * Turns an alert into what a push service receives: an HTTP request in that service's format, or a
 * pair of MQTT messages. PushAlert::of fixes the priority from the kind; title, message and tags
 * then derive the texts that pushRequest and mqttMessages place in each service's fields. Nothing
 * here sends or keeps state. The kind names also serve the stored settings, so they must stay
 * stable.
 */
#include "notify/push_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace spotmira {

namespace {

// ntfy's numbers for its priority words.
int ntfyNumber(PushPriority priority)
{
    // There is no `default` label, so a compiler that warns about unhandled enumerators points
    // here when a priority is added.
    switch (priority) {
    case PushPriority::Low:
        return 2;
    case PushPriority::High:
        return 4;
    case PushPriority::Default:
        break;
    }
    return 3;
}

// Gotify's: "moderate" for low (its 0 would not notify at all), "normal", "high".
int gotifyNumber(PushPriority priority)
{
    switch (priority) {
    case PushPriority::Low:
        return 3;
    case PushPriority::High:
        return 8;
    case PushPriority::Default:
        break;
    }
    return 5;
}

// Apprise's notification type: a high-priority alert is a warning.
QString notifyType(PushPriority priority)
{
    return priority == PushPriority::High ? QStringLiteral("warning") : QStringLiteral("info");
}

// The path is taken as plain text and encoded here: "/a b" becomes "/a%20b", and a "%" already in
// it becomes "%25". An encoded path would thus be encoded twice.
QString httpAddress(const PushUrl &url, const QString &path)
{
    QUrl address(url.serverRoot());
    address.setPath(path, QUrl::DecodedMode);
    return address.toString(QUrl::FullyEncoded);
}

// A user name wins over a token. Only ntfy gets its token as a bearer token; Gotify's goes into a
// header of its own in pushRequest.
void authorise(HttpRequest &request, const PushUrl &url)
{
    if (!url.user.isEmpty()) {
        request.user = url.user;
        request.password = url.password;
    } else if (!url.token.isEmpty() && url.service == PushService::Ntfy) {
        request.bearerToken = url.token;
    }
}

} // namespace

PushAlert PushAlert::of(PushKind kind, const QString &band, const QString &words,
                        const QString &line, const QDateTime &time)
{
    PushAlert alert{kind, band, words, line, time, PushPriority::Default};
    switch (kind) {
    case PushKind::Opening:
    case PushKind::OwnReceiver:
        alert.priority = PushPriority::High;
        break;
    case PushKind::BeaconWatch:
        // Decided by the text: words with " heard again" are good news and rank low, all others
        // high. Whoever writes the words has to keep that phrase.
        alert.priority =
            words.contains(QLatin1String(" heard again")) ? PushPriority::Low : PushPriority::High;
        break;
    case PushKind::SpotAlert:
        break;
    }
    return alert;
}

// The band "20 m" gives "Spotmira: 20 m opening", an empty band "Spotmira: opening". The beacon
// and receiver titles leave the band out.
QString PushAlert::title() const
{
    switch (kind) {
    case PushKind::Opening:
        return QStringLiteral("Spotmira: ") +
               (band.isEmpty() ? QString() : band + QLatin1Char(' ')) + QStringLiteral("opening");
    case PushKind::BeaconWatch:
        return QStringLiteral("Spotmira: beacon watch");
    case PushKind::OwnReceiver:
        return QStringLiteral("Spotmira: own receiver");
    case PushKind::SpotAlert:
        break;
    }
    return QStringLiteral("Spotmira: ") + (band.isEmpty() ? QString() : band + QLatin1Char(' ')) +
           QStringLiteral("spot alert");
}

QString PushAlert::message() const
{
    QString text = words;
    // The line is added only when it says something new; an alert whose words are the line itself
    // shows it once.
    if (!line.isEmpty() && line != words)
        text += QLatin1Char('\n') + line;
    // The limit covers both parts. The words stand first, so the line is what gets cut first.
    return cutToBytes(text, MaxMessageBytes);
}

QStringList PushAlert::tags() const
{
    QStringList tags;
    // The tag has no spaces: "20 m" becomes "20m". The removal works in place, hence the copy of
    // the member.
    if (!band.isEmpty())
        tags << QString(band).remove(QLatin1Char(' '));
    tags << (kind == PushKind::SpotAlert     ? QStringLiteral("spot")
             : kind == PushKind::Opening     ? QStringLiteral("opening")
             : kind == PushKind::BeaconWatch ? QStringLiteral("beacon")
                                             : QStringLiteral("receiver"));
    return tags;
}

// Cuts to at most maxBytes of UTF-8 without splitting a character. "aé" is the three bytes 61 C3
// A9; with a limit of 2, `end` starts on A9, a continuation byte, steps back to C3 and stops,
// leaving "a".
QString cutToBytes(const QString &text, qsizetype maxBytes)
{
    QByteArray utf8 = text.toUtf8();
    // Past this test `end` lies below the size, so reading the byte at `end` stays in range.
    if (utf8.size() <= maxBytes)
        return text;
    qsizetype end = maxBytes;
    // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(utf8.left(end));
}

// These names are stored in the channel settings and sent over MQTT. After a rename, kindOfName no
// longer knows the stored name, and fromJson drops that kind from the user's rules.
QString kindName(PushKind kind)
{
    switch (kind) {
    case PushKind::SpotAlert:
        return QStringLiteral("spots");
    case PushKind::Opening:
        return QStringLiteral("openings");
    case PushKind::BeaconWatch:
        return QStringLiteral("beacon");
    case PushKind::OwnReceiver:
        break;
    }
    return QStringLiteral("receiver");
}

// Matches exactly, case included. `*kind` is written only on a match, so callers must check the
// result before using it.
bool kindOfName(const QString &name, PushKind *kind)
{
    for (const PushKind k :
         {PushKind::SpotAlert, PushKind::Opening, PushKind::BeaconWatch, PushKind::OwnReceiver}) {
        if (kindName(k) == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

QString priorityWord(PushPriority priority)
{
    switch (priority) {
    case PushPriority::Low:
        return QStringLiteral("low");
    case PushPriority::High:
        return QStringLiteral("high");
    case PushPriority::Default:
        break;
    }
    return QStringLiteral("default");
}

// The texts are worked out once and then laid out per service. Each HTTP service sets its own
// address, content type and body.
HttpRequest pushRequest(const PushUrl &url, const PushAlert &alert)
{
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.userAgent = "Spotmira";
    request.connectTimeoutSeconds = 10;
    request.totalTimeoutSeconds = 20;
    // A server's answer is read for its text only.
    request.maxBytes = 64 * 1024;
    authorise(request, url);
    const QString title = alert.title();
    const QString message = alert.message();
    const QString priority = priorityWord(alert.priority);
    const QString tags = alert.tags().join(QLatin1Char(','));
    switch (url.service) {
    case PushService::Ntfy: {
        // JSON to the server's root, the topic in the body; priority and tags also as the
        // headers Apprise sends (the server takes either).
        request.url = httpAddress(url, QStringLiteral("/"));
        request.contentType = "application/json";
        // The body holds the tags as an array, the header as one comma-separated text.
        QJsonObject body{{QStringLiteral("topic"), url.path},
                         {QStringLiteral("title"), title},
                         {QStringLiteral("message"), message},
                         {QStringLiteral("priority"), ntfyNumber(alert.priority)},
                         {QStringLiteral("tags"), QJsonArray::fromStringList(alert.tags())}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        // Default priority needs no header; the body says 3 in any case.
        if (alert.priority != PushPriority::Default)
            request.headers << "X-Priority: " + priority.toUtf8();
        request.headers << "X-Tags: " + tags.toUtf8();
        break;
    }
    case PushService::Json: {
        request.url = httpAddress(url, url.path);
        request.contentType = "application/json";
        // `line` goes along in a field of its own and uncut, while `message` may have lost its end
        // to the byte limit.
        QJsonObject body{{QStringLiteral("version"), QStringLiteral("1.0")},
                         {QStringLiteral("title"), title},
                         {QStringLiteral("message"), message},
                         {QStringLiteral("attachments"), QJsonArray()},
                         {QStringLiteral("type"), notifyType(alert.priority)},
                         {QStringLiteral("priority"), priority},
                         {QStringLiteral("tags"), tags},
                         {QStringLiteral("line"), alert.line}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        break;
    }
    case PushService::Form: {
        request.url = httpAddress(url, url.path);
        request.contentType = "application/x-www-form-urlencoded";
        // The JSON webhook's fields without the attachments, in a fixed order.
        const std::pair<const char *, QString> fields[] = {{"version", QStringLiteral("1.0")},
                                                           {"title", title},
                                                           {"message", message},
                                                           {"type", notifyType(alert.priority)},
                                                           {"priority", priority},
                                                           {"tags", tags},
                                                           {"line", alert.line}};
        QByteArray body;
        // Spaces are spared from the encoding and then turned into "+", while a real plus becomes
        // "%2B", so the two stay distinct: "a + b" gives "a+%2B+b". The "&" is left out before the
        // first field only.
        for (const auto &[name, value] : fields) {
            if (!body.isEmpty())
                body += '&';
            // Spaces as "+", as browsers and Python's urlencode write them.
            body += QByteArray(name) + '=' + QUrl::toPercentEncoding(value, " ").replace(' ', '+');
        }
        request.body = body;
        break;
    }
    case PushService::Gotify: {
        // "message" is appended as it is, so the path has to end in a slash: "/gotify/" gives
        // "/gotify/message".
        request.url = httpAddress(url, url.path + QStringLiteral("message"));
        request.contentType = "application/json";
        request.headers << "X-Gotify-Key: " + url.token.toUtf8();
        QJsonObject body{{QStringLiteral("priority"), gotifyNumber(alert.priority)},
                         {QStringLiteral("title"), title},
                         {QStringLiteral("message"), message}};
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        break;
    }
    // MQTT goes through mqttMessages instead. The request returned for it has no address or body
    // and is not meant for sending, which is why sendOnce branches off before calling this.
    case PushService::Mqtt:
        break;
    }
    return request;
}

QList<MqttMessage> mqttMessages(const PushUrl &url, const PushAlert &alert)
{
    // One object serves both topics. The time is converted to UTC, so subscribers need not know
    // the sender's zone.
    const QJsonObject body{{QStringLiteral("title"), alert.title()},
                           {QStringLiteral("message"), alert.message()},
                           {QStringLiteral("priority"), priorityWord(alert.priority)},
                           {QStringLiteral("tags"), QJsonArray::fromStringList(alert.tags())},
                           {QStringLiteral("kind"), kindName(alert.kind)},
                           {QStringLiteral("band"), alert.band},
                           {QStringLiteral("line"), alert.line},
                           {QStringLiteral("time"), alert.time.toUTC().toString(Qt::ISODate)}};
    const QByteArray payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The same payload twice: on the topic as a passing event, and on "/state" retained, so that a
    // client subscribing later still receives the latest alert. The path "spots" gives "spots" and
    // "spots/state".
    return {{url.path, payload, false}, {url.path + QStringLiteral("/state"), payload, true}};
}

} // namespace spotmira
