#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace spotmira {

// The per-user settings store: every value is text under its base name followed by the
// instance number ("WSPRBand1"); integers as decimal text, booleans as "1" and "0".
class SettingsStore {
public:
    // Marks the values shared by every instance ("WSPREmailsCount").
    static constexpr int Shared = -1;

    // The user's store: $XDG_CONFIG_HOME/Harnok.ini.
    SettingsStore();
    // A store in the given INI file (tests).
    explicit SettingsStore(const QString &iniFile);
    ~SettingsStore();

    static QString name(const QString &base, int instance);

    bool contains(const QString &base, int instance) const;
    // Absent, empty or not a decimal number: the default.
    int integer(const QString &base, int instance, int fallback) const;
    bool boolean(const QString &base, int instance, bool fallback) const;
    // The stored text, even when empty; the default only when absent.
    QString text(const QString &base, int instance, const QString &fallback) const;

    void setInteger(const QString &base, int instance, int value);
    void setBoolean(const QString &base, int instance, bool value);
    void setText(const QString &base, int instance, const QString &value);
    void remove(const QString &base, int instance);
    // Writes pending changes to the file.
    void sync();

    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace spotmira
