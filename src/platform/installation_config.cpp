#include "platform/installation_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace spotmira {

namespace {

QString environment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

QString InstallationConfig::locate(const QString &programFolder)
{
    QStringList candidates;
    candidates << qEnvironmentVariable("SPOTMIRA_CONFIG");
    if (!programFolder.isEmpty())
        candidates << QDir(programFolder).filePath(QStringLiteral("spotmira.ini"));
    const QString userConfig =
        environment("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    QStringList configFolders{userConfig};
    configFolders += environment("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"))
                         .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : configFolders)
        candidates << QDir(folder).filePath(QStringLiteral("Harnok/spotmira.ini"));

    for (const QString &candidate : candidates) {
        if (isFile(candidate))
            return candidate;
    }
    return {};
}

InstallationConfig InstallationConfig::read(const QString &path)
{
    InstallationConfig config;
    if (path.isEmpty())
        return config;
    QSettings ini(path, QSettings::IniFormat);
    const auto value = [&ini](const char *key, const QString &fallback) {
        return ini.value(QLatin1String(key), fallback).toString();
    };
    config.wsprnetHost = value("WsprnetHost", config.wsprnetHost);
    config.echoServiceAddress = value("EchoServiceAddress", config.echoServiceAddress);
    config.downloadHost = value("DownloadHost", config.downloadHost);
    config.senderAddress = value("SenderAddress", config.senderAddress);
    config.relayHost = value("RelayHost", config.relayHost);
    config.relayUser = value("RelayUser", config.relayUser);
    config.relayPassword = value("RelayPassword", config.relayPassword);
    config.relayDomainWord = value("RelayDomainWord", config.relayDomainWord);
    config.homeDomainWord = value("HomeDomainWord", config.homeDomainWord);
    config.homeHost = value("HomeHost", config.homeHost);
    config.gmailHost = value("GmailHost", config.gmailHost);
    // A comma list reads back as a list when it is not quoted; take both forms.
    const QVariant passwords = ini.value(QStringLiteral("ProtectedPasswords"));
    config.protectedPasswords =
        passwords.typeId() == QMetaType::QStringList
            ? passwords.toStringList()
            : passwords.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    config.caFile = value("CaFile", config.caFile);
    config.source = path;
    return config;
}

InstallationConfig InstallationConfig::load()
{
    return read(locate(QCoreApplication::applicationDirPath()));
}

} // namespace spotmira
