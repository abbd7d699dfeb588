/*
 * Turns the lines of an SMTP settings file into optional fields and back again. A key not found
 * stays without a value, so a reader can leave the matching setting as it is.
 */
#include "notify/smtp_settings_file.h"

#include "spots/extract_field.h"

namespace spotmira {

SmtpSettingsFile SmtpSettingsFile::fromLines(const QStringList &lines)
{
    SmtpSettingsFile file;
    const std::pair<const char *, std::optional<QString> SmtpSettingsFile::*> keys[] = {
        {"EmailTo,", &SmtpSettingsFile::emailTo},
        {"SMTPServer,", &SmtpSettingsFile::server},
        {"SMTPUserName,", &SmtpSettingsFile::userName},
        {"SMTPUserPwd,", &SmtpSettingsFile::storedPassword},
        {"SMTPPortNo,", &SmtpSettingsFile::port}};
    for (const QString &line : lines) {
        for (const auto &[key, member] : keys) {
            // The search goes on after a match, so a later line replaces an earlier one: after
            // "SMTPPortNo,25" and "SMTPPortNo,465" the port is "465".
            if (line.contains(QLatin1String(key)))
                file.*member = ExtractField(line, QLatin1Char(','), 2);
        }
    }
    return file;
}

QStringList SmtpSettingsFile::lines() const
{
    // All five keys are written, a missing value as the bare key and its comma.
    return {QStringLiteral("EmailTo,") + emailTo.value_or(QString()),
            QStringLiteral("SMTPServer,") + server.value_or(QString()),
            QStringLiteral("SMTPUserName,") + userName.value_or(QString()),
            QStringLiteral("SMTPUserPwd,") + storedPassword.value_or(QString()),
            QStringLiteral("SMTPPortNo,") + port.value_or(QString())};
}

QString SmtpSettingsFile::fileName(const QString &prefix)
{
    return prefix + QStringLiteral("VAVIdazo.txt");
}

} // namespace spotmira
