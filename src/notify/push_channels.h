#pragma once

#include "notify/push_rules.h"

#include <QList>
#include <QString>

#include <optional>

namespace spotmira {

class PasswordProtection;
class SettingsStore;

// One push channel as the user set it up: its address (secrets and all) and its rules.
struct PushChannel {
    QString url;
    PushRules rules;
    bool operator==(const PushChannel &other) const = default;
};

// The channels of a running copy, stored as "WSPRPushUrls<n>": a JSON list protected whole
// like the SMTP password (the addresses hold passwords and tokens), so that nothing of them
// is readable in the settings file, the settings report or the log.
namespace PushChannels {

QString toJson(const QList<PushChannel> &channels);
// Nothing when the text is no such list.
std::optional<QList<PushChannel>> fromJson(const QString &json);

// The stored channels; none when nothing is stored. Nothing when they are stored but cannot
// be opened (the key file is missing or was replaced).
std::optional<QList<PushChannel>> load(const SettingsStore &store,
                                       const PasswordProtection &passwords, int instance);
// False when the key cannot be made: nothing is written then.
bool save(SettingsStore &store, const PasswordProtection &passwords, int instance,
          const QList<PushChannel> &channels);

} // namespace PushChannels

} // namespace spotmira
