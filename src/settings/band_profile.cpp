/*
 * Holds one band's settings as texts by key and converts them to and from the lines of a file. The
 * table of setting keys decides which keys belong to a profile and in which order they are
 * written. Typed readers sit on top of the text lookup and return nothing for a missing key, so
 * callers can leave a control as it is.
 */
#include "settings/band_profile.h"

#include "settings/setting_keys.h"
#include "spots/extract_field.h"

namespace spotmira {

const QStringList &BandProfile::keys()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList Keys = [] {
        QStringList keys;
        for (const SettingKey &key : settingKeys()) {
            if (key.scope == SettingScope::Profile)
                keys << QLatin1String(key.name);
        }
        return keys;
    }();
    return Keys;
}

std::optional<QString> BandProfile::text(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<int> BandProfile::number(const QString &key) const
{
    const auto value = text(key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    // Blanks around the number are allowed; "", "5.5" and "abc" give nothing.
    const int number = value->trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> BandProfile::flag(const QString &key) const
{
    const auto value = text(key);
    if (!value)
        return std::nullopt;
    return *value == QLatin1String("True");
}

QStringList BandProfile::lines() const
{
    QStringList lines;
    // Every profile key gets a line: one without a value is written as its name and a bare comma.
    for (const QString &key : keys())
        lines << key + QLatin1Char(',') + m_values.value(key);
    return lines;
}

BandProfile BandProfile::fromLines(const QStringList &lines)
{
    BandProfile profile;
    for (const QString &line : lines) {
        const QString key = ExtractField(line, QLatin1Char(','), 1);
        // Unknown keys are dropped here; if a key comes twice, the later line wins.
        if (keys().contains(key))
            profile.set(key, ExtractField(line, QLatin1Char(','), 2));
    }
    return profile;
}

QString BandProfile::fileName(const QString &prefix, const QString &band)
{
    // For example, the prefix "My" and the band " 20 " give "MyBand-20.txt".
    return prefix + QStringLiteral("Band-") + band.trimmed() + QStringLiteral(".txt");
}

} // namespace spotmira
