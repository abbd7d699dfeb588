#pragma once

#include <QString>

#include <optional>

namespace spotmira {

// Keeps stored passwords readable only by the same user on the same computer: AES-256-GCM
// with a random per-user key in a file that only the user may read (mode 0600). The stored
// text is a marker followed by base64(nonce, ciphertext, tag).
class PasswordProtection {
public:
    // The key lives in `keyFile`; it is made on the first protect(), and made again there
    // when the file holds no whole key (empty, short or unreadable). It is written whole or
    // not at all.
    explicit PasswordProtection(QString keyFile);
    const QString &keyFile() const { return m_keyFile; }

    static bool isProtected(const QString &stored);
    // The key file beside the settings file `settingsFile`, where every window keeps it.
    static QString keyFileBeside(const QString &settingsFile);

    // The protected form; nothing when the key cannot be made or read.
    std::optional<QString> protect(const QString &password) const;
    // The password of a protected text; a text without the marker is a clear password kept
    // by an earlier version and comes back unchanged. Nothing when it cannot be opened.
    std::optional<QString> reveal(const QString &stored) const;

    static const QLatin1String Marker;

private:
    std::optional<QByteArray> key(bool create) const;

    QString m_keyFile;
};

} // namespace spotmira
