#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace spotmira {

// A band's filter and alert settings, by key: "Spotted", "Spotter", "Logic", slider
// positions ("UI" ... "ATNVal") and check boxes ("VDMOn" ... "SNROn", "True"/"False").
class BandProfile {
public:
    static const QStringList &keys();

    void set(const QString &key, const QString &value) { m_values.insert(key, value); }
    void setNumber(const QString &key, int value) { set(key, QString::number(value)); }
    void setFlag(const QString &key, bool on)
    {
        set(key, on ? QStringLiteral("True") : QStringLiteral("False"));
    }

    std::optional<QString> text(const QString &key) const;
    // Nothing when the key is missing or its value is no whole number.
    std::optional<int> number(const QString &key) const;
    // Ticked only for exactly "True".
    std::optional<bool> flag(const QString &key) const;

    // The file's lines in key order: key, ",", value.
    QStringList lines() const;
    // A line counts for the key that is its first field; other lines are skipped. The value
    // is the second field, so it ends at the next comma.
    static BandProfile fromLines(const QStringList &lines);

    // prefix + "Band-" + trimmed band + ".txt"
    static QString fileName(const QString &prefix, const QString &band);

private:
    QMap<QString, QString> m_values;
};

} // namespace spotmira
