#pragma once

#include <QString>

namespace spotmira {

class PasswordProtection;
class SettingsStore;

// A server's HTTP address as a user types it, whose user part may carry a password
// ("http://user:password@host:8123/"). The password is kept apart from the address: stored
// protected, and never shown, logged or reported.
namespace ServerAddress {

// `address` with the password of its user part replaced by "***"; unchanged without one.
QString redacted(const QString &address);
// The password of `address`'s user part, decoded; empty when there is none.
QString password(const QString &address);
// `address` without the password of its user part; the user name stays.
QString withoutPassword(const QString &address);
// The user name of `address`'s user part, decoded; empty when there is none.
QString user(const QString &address);
// `address` without its user part (user name, password and "@").
QString withoutUser(const QString &address);
// `address` with `password` (encoded) as its user part's password, for user "default" when
// the address names no user; unchanged for an empty password.
QString withPassword(const QString &address, const QString &password);

} // namespace ServerAddress

// The History window's own ClickHouse server as stored for one instance: the base address
// ("WSPRHistoryAddress") holds no user part; the user ("WSPRHistoryUser") and the password
// ("WSPRHistoryPassword", stored protected as the SMTP password is) are kept apart. An
// address stored by an earlier version with its user and password still reads; the next
// save splits it.
struct HistoryServer {
    // Without a user part.
    QString address;
    QString user;
    QString password;
    // The stored address still holds a password in clear.
    bool clearPasswordStored = false;
    // The stored address still holds a user part (a user, a password or both).
    bool storedInAddress = false;

    // The address to show: "***" in place of a password.
    QString shown() const;

    static HistoryServer load(const SettingsStore &store, const PasswordProtection &passwords,
                              int instance);
    // Writes both values; false, writing nothing, when the password cannot be protected.
    bool save(SettingsStore &store, const PasswordProtection &passwords, int instance) const;
};

} // namespace spotmira
