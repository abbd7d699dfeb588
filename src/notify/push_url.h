#pragma once

#include <QString>

#include <variant>

namespace spotmira {

// The services an alert can be pushed to, each named by the scheme of its address.
enum class PushService { Ntfy, Json, Form, Gotify, Mqtt };

// A push channel's address, in the URL forms Apprise users know:
//   ntfy://[user:pass@|:token@]host[:port]/topic      (ntfys:// over TLS)
//   json://[user:pass@]host[:port]/path                 (jsons://)
//   form://[user:pass@]host[:port]/path                 (forms://)
//   gotify://host[:port][/path]/TOKEN                   (gotifys://)
//   mqtt://[user:pass@]host[:port]/topic                (mqtts://)
// The secrets (password, token) are kept here only to be sent; `shown` never holds them.
struct PushUrl {
    PushService service = PushService::Ntfy;
    bool secure = false;
    QString user;
    QString password;
    // An ntfy access token (":token@") or a Gotify application token (the last segment).
    QString token;
    QString host;
    // 0: the scheme's own port.
    int port = 0;
    // The ntfy or MQTT topic; the JSON or form path ("/" at least); a Gotify server's path
    // before "message" ("/" at least).
    QString path;
    // The text as given, secrets and all.
    QString text;

    // The address read, or why it is refused: a line break, a space, an unknown scheme, no
    // host, a topic or token missing.
    static std::variant<PushUrl, QString> parse(const QString &text);
    // Why `text` is refused; empty when it reads.
    static QString problem(const QString &text);

    // The address with its password and token replaced by "****".
    QString shown() const;
    // `text` with the secrets of `text` replaced by "****" (also for an address that does not
    // read).
    static QString shownText(QString text);
    // `edited` (an address shown with "****" for its secrets, then changed) with each
    // "****" given back the secret of `original` it stands for, in the order `shownText` hides
    // them.
    static QString withSecretsOf(QString edited, const QString &original);
    // The http(s) address of the server's root ("http://host:port").
    QString serverRoot() const;
    int effectivePort() const;
    QString schemeName() const;
};

} // namespace spotmira
