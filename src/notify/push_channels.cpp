/*
 * Converts the user's push channels to JSON and back, and keeps that text protected in one
 * instance's settings. Saving goes through toJson and then the protection; loading undoes the two
 * in reverse. An empty optional means "stored but unreadable" and is kept apart from an empty
 * list, so that a caller can tell a lost key from a user without channels.
 */
#include "notify/push_channels.h"

#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace spotmira {

namespace PushChannels {

QString toJson(const QList<PushChannel> &channels)
{
    QJsonArray list;
    for (const PushChannel &channel : channels) {
        QStringList kinds;
        // Asked in a fixed order, so equal rules give equal text. A kind absent from this list
        // would be lost on saving.
        for (const PushKind kind : {PushKind::SpotAlert, PushKind::Opening, PushKind::BeaconWatch,
                                    PushKind::OwnReceiver}) {
            if (channel.rules.kinds.contains(kind))
                kinds << kindName(kind);
        }
        list.append(
            QJsonObject{{QStringLiteral("url"), channel.url},
                        {QStringLiteral("kinds"), QJsonArray::fromStringList(kinds)},
                        {QStringLiteral("bands"), QJsonArray::fromStringList(channel.rules.bands)},
                        {QStringLiteral("quiet"), channel.rules.quietText()},
                        {QStringLiteral("perHour"), channel.rules.perHour}});
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Strict about the whole, lenient about its parts: text that is no JSON array fails, while a
// single bad entry or value is dropped or read as empty.
std::optional<QList<PushChannel>> fromJson(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<PushChannel> channels;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        PushChannel channel;
        channel.url = object.value(QStringLiteral("url")).toString();
        // Also drops entries that are no objects, since these read as empty ones.
        if (channel.url.isEmpty())
            continue;
        // A missing "kinds" leaves the defaults of PushRules; a present but empty list means no
        // kinds at all.
        if (object.contains(QStringLiteral("kinds"))) {
            channel.rules.kinds.clear();
            for (const QJsonValue &kind : object.value(QStringLiteral("kinds")).toArray()) {
                PushKind read;
                if (kindOfName(kind.toString(), &read))
                    channel.rules.kinds.insert(read);
            }
        }
        for (const QJsonValue &band : object.value(QStringLiteral("bands")).toArray())
            channel.rules.bands << band.toString();
        channel.rules.setQuietText(object.value(QStringLiteral("quiet")).toString());
        // A missing or negative number becomes 0.
        channel.rules.perHour = qMax(0, object.value(QStringLiteral("perHour")).toInt());
        channels << channel;
    }
    return channels;
}

std::optional<QList<PushChannel>> load(const SettingsStore &store,
                                       const PasswordProtection &passwords, int instance)
{
    const QString stored = SettingValues::load(store, instance).text(u"WSPRPushUrls");
    if (stored.isEmpty())
        return QList<PushChannel>();
    const std::optional<QString> json = passwords.reveal(stored);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

bool save(SettingsStore &store, const PasswordProtection &passwords, int instance,
          const QList<PushChannel> &channels)
{
    // An empty list is stored as empty text, which needs no key and which load reads as "no
    // channels". Clearing the channels therefore works even when protecting fails.
    const std::optional<QString> kept = channels.isEmpty() ? std::optional<QString>(QString())
                                                           : passwords.protect(toJson(channels));
    if (!kept)
        return false;
    SettingValues values;
    values.setText(u"WSPRPushUrls", *kept);
    values.save(store, instance);
    return true;
}

} // namespace PushChannels

} // namespace spotmira
