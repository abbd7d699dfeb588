#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace spotmira {

// The SMTP settings file of a custom account: "EmailTo,", "SMTPServer,", "SMTPUserName,",
// "SMTPUserPwd," (protected) and "SMTPPortNo," lines.
struct SmtpSettingsFile {
    std::optional<QString> emailTo;
    std::optional<QString> server;
    std::optional<QString> userName;
    // As stored: protected, or clear from an earlier version.
    std::optional<QString> storedPassword;
    std::optional<QString> port;

    // A key counts wherever it stands in a line; its value is the line's second field.
    static SmtpSettingsFile fromLines(const QStringList &lines);
    QStringList lines() const;

    // prefix + "VAVIdazo.txt"
    static QString fileName(const QString &prefix);
};

} // namespace spotmira
