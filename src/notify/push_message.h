#pragma once

#include "net/http_request.h"
#include "notify/push_url.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace spotmira {

// Where an alert comes from; a channel's rules choose among them.
enum class PushKind { SpotAlert, Opening, BeaconWatch, OwnReceiver };

enum class PushPriority { Low, Default, High };

// One alert as the push channels take it: what it is, its band ("6 m"; empty for none),
// the alert in words and its line as the alert list holds it, and when it was raised (UTC).
struct PushAlert {
    PushKind kind = PushKind::SpotAlert;
    QString band;
    QString words;
    QString line;
    QDateTime time;
    PushPriority priority = PushPriority::Default;

    // An alert with the priority of its kind: an opening, a silent beacon and an own
    // receiver's alert high, a spot alert default, a beacon "heard again" low.
    static PushAlert of(PushKind kind, const QString &band, const QString &words,
                        const QString &line, const QDateTime &time);

    // "Spotmira: 6 m opening", "Spotmira: beacon watch", ...
    QString title() const;
    // The words, then the alert line when it says more; at most MaxMessageBytes of UTF-8.
    QString message() const;
    // The band without its space ("6m") and the kind ("opening", "spot", "beacon",
    // "receiver").
    QStringList tags() const;
};

// The longest message sent: ntfy's own bound (a longer one becomes an attachment there).
constexpr qsizetype MaxMessageBytes = 4096;

// `text` cut to at most `maxBytes` of UTF-8, at a character boundary (never inside a
// surrogate pair or a UTF-8 sequence).
QString cutToBytes(const QString &text, qsizetype maxBytes);

// The names a kind has in the stored rules and in tags: "spots", "openings", "beacon",
// "receiver".
QString kindName(PushKind kind);
bool kindOfName(const QString &name, PushKind *kind);

// The word ntfy and Apprise use: "low", "default", "high".
QString priorityWord(PushPriority priority);

// The HTTP request that pushes `alert` to an ntfy, JSON, form or Gotify address, in the form
// Apprise sends for the same address.
HttpRequest pushRequest(const PushUrl &url, const PushAlert &alert);

// What an MQTT channel publishes: the alert as JSON on the topic (not retained) and the same
// kept (retained) on "<topic>/state" for Home Assistant.
struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retain = false;
};
QList<MqttMessage> mqttMessages(const PushUrl &url, const PushAlert &alert);

} // namespace spotmira
