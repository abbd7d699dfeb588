/*
 * Keeps settings as text in an INI file through QSettings. Flags are read and written as integers
 * and integers as text, so parsing and absence are each handled in one place. Every access builds
 * its key through the same naming step, which keeps the numbered values of the instances apart.
 */
#include "settings/settings_store.h"

#include <QSettings>

namespace spotmira {

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Harnok")))
{
}

SettingsStore::SettingsStore(const QString &iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore()
{
    // Pending writes reach the file here at the latest.
    m_settings->sync();
}

QString SettingsStore::name(const QString &base, int instance)
{
    // With instance 2, "WSPRBand" becomes "WSPRBand2"; Shared (-1) leaves the name bare.
    return instance == Shared ? base : base + QString::number(instance);
}

bool SettingsStore::contains(const QString &base, int instance) const
{
    return m_settings->contains(name(base, instance));
}

int SettingsStore::integer(const QString &base, int instance, int fallback) const
{
    bool ok = false;
    // The empty fallback fails to parse, so an absent value ends up at `fallback` just like
    // unreadable or overflowing text.
    const int value = text(base, instance, QString()).trimmed().toInt(&ok);
    return ok ? value : fallback;
}

bool SettingsStore::boolean(const QString &base, int instance, bool fallback) const
{
    // A stored "2" or "-1" counts as true; the word "true" is no number and gives the fallback.
    return integer(base, instance, fallback ? 1 : 0) != 0;
}

QString SettingsStore::text(const QString &base, int instance, const QString &fallback) const
{
    const QVariant value = m_settings->value(name(base, instance));
    // Only an absent key is invalid.
    if (!value.isValid())
        return fallback;
    // An unquoted comma list reads back as a list: join it as it was written.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SettingsStore::setInteger(const QString &base, int instance, int value)
{
    setText(base, instance, QString::number(value));
}

void SettingsStore::setBoolean(const QString &base, int instance, bool value)
{
    setText(base, instance, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void SettingsStore::setText(const QString &base, int instance, const QString &value)
{
    m_settings->setValue(name(base, instance), value);
}

void SettingsStore::remove(const QString &base, int instance)
{
    m_settings->remove(name(base, instance));
}

void SettingsStore::sync()
{
    m_settings->sync();
}

QString SettingsStore::fileName() const
{
    return m_settings->fileName();
}

} // namespace spotmira
