#include "settings/server_address.h"

#include "settings/password_protection.h"
#include "settings/setting_keys.h"
#include "settings/settings_store.h"

#include <QUrl>

namespace spotmira {

namespace {

// Where the user part of an address lies: after "scheme://" (or from the start without a
// scheme), up to the last "@" before the path. Worked on the text as typed, so that nothing
// else of the address is rewritten.
struct UserPart {
    qsizetype start = 0;
    qsizetype end = -1;   // the "@"; -1: no user part
    qsizetype colon = -1; // the ":" before the password; -1: none
};

UserPart userPartOf(const QString &address)
{
    UserPart part;
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    part.start = scheme < 0 ? 0 : scheme + 3;
    qsizetype authorityEnd = address.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = address.indexOf(stop, part.start);
        if (at >= 0)
            authorityEnd = std::min(authorityEnd, at);
    }
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
    if (at < part.start)
        return part;
    part.end = at;
    part.colon = address.indexOf(QLatin1Char(':'), part.start);
    if (part.colon > part.end)
        part.colon = -1;
    return part;
}

} // namespace

namespace ServerAddress {

QString redacted(const QString &address)
{
    const UserPart part = userPartOf(address);
    if (part.colon < 0 || part.end == part.colon + 1)
        return address;
    return address.left(part.colon + 1) + QLatin1String("***") + address.mid(part.end);
}

QString password(const QString &address)
{
    const UserPart part = userPartOf(address);
    if (part.colon < 0)
        return {};
    return QUrl::fromPercentEncoding(
        address.mid(part.colon + 1, part.end - part.colon - 1).toUtf8());
}

QString withoutPassword(const QString &address)
{
    const UserPart part = userPartOf(address);
    if (part.colon < 0)
        return address;
    return address.left(part.colon) + address.mid(part.end);
}

QString user(const QString &address)
{
    const UserPart part = userPartOf(address);
    if (part.end < 0)
        return {};
    const qsizetype end = part.colon < 0 ? part.end : part.colon;
    return QUrl::fromPercentEncoding(address.mid(part.start, end - part.start).toUtf8());
}

QString withoutUser(const QString &address)
{
    const UserPart part = userPartOf(address);
    if (part.end < 0)
        return address;
    return address.left(part.start) + address.mid(part.end + 1);
}

QString withPassword(const QString &address, const QString &password)
{
    if (password.isEmpty())
        return address;
    const QString bare = withoutPassword(address);
    const UserPart part = userPartOf(bare);
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    if (part.end < 0)
        return bare.left(part.start) + QLatin1String("default:") + encoded + QLatin1Char('@') +
               bare.mid(part.start);
    return bare.left(part.end) + QLatin1Char(':') + encoded + bare.mid(part.end);
}

} // namespace ServerAddress

QString HistoryServer::shown() const
{
    return ServerAddress::redacted(address);
}

HistoryServer HistoryServer::load(const SettingsStore &store, const PasswordProtection &passwords,
                                  int instance)
{
    const SettingValues values = SettingValues::load(store, instance);
    const QString stored = values.text(u"WSPRHistoryAddress");
    HistoryServer server;
    server.address = ServerAddress::withoutUser(stored);
    server.storedInAddress = server.address != stored;
    const QString keptUser = values.text(u"WSPRHistoryUser");
    server.user = keptUser.isEmpty() ? ServerAddress::user(stored) : keptUser;
    const QString clear = ServerAddress::password(stored);
    server.clearPasswordStored = !clear.isEmpty();
    const QString kept = values.text(u"WSPRHistoryPassword");
    const std::optional<QString> revealed = kept.isEmpty() ? std::nullopt : passwords.reveal(kept);
    server.password = revealed && !revealed->isEmpty() ? *revealed : clear;
    return server;
}

bool HistoryServer::save(SettingsStore &store, const PasswordProtection &passwords,
                         int instance) const
{
    const std::optional<QString> kept =
        password.isEmpty() ? std::optional<QString>(QString()) : passwords.protect(password);
    // Nothing is written then: the address alone would lose a password stored before.
    if (!kept)
        return false;
    SettingValues values;
    values.setText(u"WSPRHistoryAddress", ServerAddress::withoutUser(address));
    values.setText(u"WSPRHistoryUser", user);
    values.setText(u"WSPRHistoryPassword", *kept);
    values.save(store, instance);
    return true;
}

} // namespace spotmira
