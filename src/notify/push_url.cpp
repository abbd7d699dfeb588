/*
 * Reads push addresses into their parts, and hides and restores the secrets in their text. parse
 * checks the raw text first, then lets QUrl split it, then shapes the path and token by service;
 * it gives either a whole address or the reason for refusing it. shownText and withSecretsOf work
 * on the text alone, without parse, and must find the secrets by the same rules and in the same
 * order, since the "****" marks carry no hint of which secret they stand for.
 */
#include "notify/push_url.h"

#include <QUrl>

#include <array>

namespace spotmira {

namespace {

struct Scheme {
    const char *name;
    PushService service;
    bool secure;
};

// Every service stands here once plain and once over TLS, so a name gives one pair of service and
// security, and schemeName can go back from the pair to the name.
constexpr std::array<Scheme, 10> Schemes = {{
    {"ntfy", PushService::Ntfy, false},
    {"ntfys", PushService::Ntfy, true},
    {"json", PushService::Json, false},
    {"jsons", PushService::Json, true},
    {"form", PushService::Form, false},
    {"forms", PushService::Form, true},
    {"gotify", PushService::Gotify, false},
    {"gotifys", PushService::Gotify, true},
    {"mqtt", PushService::Mqtt, false},
    {"mqtts", PushService::Mqtt, true},
}};

const QString Hidden = QStringLiteral("****");

// The user part "user:secret@" between the scheme and the host, as [start, end) of the text
// after "://"; none when there is no "@" before the path.
std::pair<qsizetype, qsizetype> userPart(const QString &text)
{
    const qsizetype begin = text.indexOf(QLatin1String("://"));
    if (begin < 0)
        return {-1, -1};
    const qsizetype start = begin + 3;
    qsizetype pathStart = text.indexOf(QLatin1Char('/'), start);
    if (pathStart < 0)
        pathStart = text.size();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'), pathStart - 1);
    if (at < start)
        return {-1, -1};
    return {start, at};
}

} // namespace

std::variant<PushUrl, QString> PushUrl::parse(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("the address is empty");
    // Line breaks would also count as spaces in the loop below, so they are looked for first to
    // get a message of their own.
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return QStringLiteral("the address holds a line break");
    for (const QChar c : text) {
        if (c.isSpace())
            return QStringLiteral("the address holds a space");
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("the address holds a control character");
    }
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    if (colon <= 0)
        return QStringLiteral("the address does not start with a scheme such as ntfy://");
    const QString scheme = text.left(colon).toLower();
    const auto known = std::find_if(Schemes.begin(), Schemes.end(), [&scheme](const Scheme &s) {
        return scheme == QLatin1String(s.name);
    });
    if (known == Schemes.end())
        return QStringLiteral("unknown scheme \"%1://\": use ntfy, ntfys, json, jsons, form, "
                              "forms, gotify, gotifys, mqtt or mqtts")
            .arg(scheme);
    // Looked for in the raw text, because QUrl would take "#" as the start of a fragment and leave
    // it out of the path.
    if (known->service == PushService::Mqtt &&
        (text.contains(QLatin1Char('#')) || text.contains(QLatin1Char('+'))))
        return QStringLiteral("an MQTT topic to publish to holds no \"#\" or \"+\"");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("the address does not read: ") + url.errorString();
    PushUrl push;
    push.service = known->service;
    push.secure = known->secure;
    push.text = text;
    push.host = url.host();
    if (push.host.isEmpty())
        return QStringLiteral("the address names no server");
    // An address without a port gives 0, which effectivePort and serverRoot take as the default of
    // the scheme.
    push.port = url.port(0);
    if (push.port < 0 || push.port > 65535)
        return QStringLiteral("the port is out of range");
    // Percent codes are resolved here, so "p%40ss" is kept as "p@ss".
    push.user = url.userName(QUrl::FullyDecoded);
    push.password = url.password(QUrl::FullyDecoded);
    QString path = url.path(QUrl::FullyDecoded);
    switch (push.service) {
    case PushService::Ntfy:
    case PushService::Mqtt: {
        // A token alone (":token@") is a bearer token for ntfy.
        if (push.service == PushService::Ntfy && push.user.isEmpty() && !push.password.isEmpty())
            push.token = std::exchange(push.password, QString());
        // Slashes at both ends go, those between levels stay: "/home/radio/" becomes "home/radio",
        // which MQTT takes and ntfy refuses below.
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path.isEmpty())
            return QStringLiteral("the address names no topic");
        if (push.service == PushService::Ntfy && path.contains(QLatin1Char('/')))
            return QStringLiteral("an ntfy topic holds no \"/\"");
        push.path = path;
        break;
    }
    case PushService::Json:
    case PushService::Form:
        push.path = path.isEmpty() ? QStringLiteral("/") : path;
        break;
    case PushService::Gotify: {
        // "/push/TOKEN" gives the token "TOKEN" and the path "/push/"; "/TOKEN" alone gives the
        // path "/". The path ends in a slash either way, so a name can be appended to it.
        QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty())
            return QStringLiteral("the address names no Gotify application token");
        push.token = segments.takeLast();
        push.path = segments.isEmpty()
                        ? QStringLiteral("/")
                        : QLatin1Char('/') + segments.join(QLatin1Char('/')) + QLatin1Char('/');
        break;
    }
    }
    return push;
}

// No refusal from parse has an empty text, so an empty result can stand for an address that reads.
QString PushUrl::problem(const QString &text)
{
    const auto read = parse(text);
    return std::holds_alternative<QString>(read) ? std::get<QString>(read) : QString();
}

QString PushUrl::shownText(QString text)
{
    const auto [start, end] = userPart(text);
    if (start >= 0) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < end)
            text.replace(colon + 1, end - colon - 1, Hidden);
    }
    // A Gotify token is the path's last segment.
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme > 0 && text.left(scheme).toLower().startsWith(QLatin1String("gotify"))) {
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        const qsizetype query = text.indexOf(QLatin1Char('?'));
        if (slash > scheme + 2) {
            const qsizetype tokenEnd = query > slash ? query : text.size();
            if (tokenEnd > slash + 1)
                text.replace(slash + 1, tokenEnd - slash - 1, Hidden);
        }
    }
    return text;
}

QString PushUrl::withSecretsOf(QString edited, const QString &original)
{
    QStringList secrets;
    const auto [start, end] = userPart(original);
    if (start >= 0) {
        const qsizetype colon = original.indexOf(QLatin1Char(':'), start);
        if (colon >= 0 && colon < end)
            secrets << original.mid(colon + 1, end - colon - 1);
    }
    const qsizetype scheme = original.indexOf(QLatin1String("://"));
    if (scheme > 0 && original.left(scheme).toLower().startsWith(QLatin1String("gotify"))) {
        const qsizetype slash = original.lastIndexOf(QLatin1Char('/'));
        const qsizetype query = original.indexOf(QLatin1Char('?'));
        if (slash > scheme + 2)
            secrets << original.mid(slash + 1,
                                    (query > slash ? query : original.size()) - slash - 1);
    }
    qsizetype from = 0;
    for (const QString &secret : secrets) {
        const qsizetype at = edited.indexOf(Hidden, from);
        if (at < 0)
            break;
        edited.replace(at, Hidden.size(), secret);
        // The search goes on behind the secret just put in, so a secret that itself holds "****"
        // is not filled a second time.
        from = at + secret.size();
    }
    return edited;
}

QString PushUrl::shown() const
{
    return shownText(text);
}

int PushUrl::effectivePort() const
{
    if (port > 0)
        return port;
    if (service == PushService::Mqtt)
        return secure ? 8883 : 1883;
    return secure ? 443 : 80;
}

QString PushUrl::schemeName() const
{
    for (const Scheme &scheme : Schemes) {
        if (scheme.service == service && scheme.secure == secure)
            return QLatin1String(scheme.name);
    }
    return {};
}

QString PushUrl::serverRoot() const
{
    QUrl url;
    url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    return url.toString();
}

} // namespace spotmira
