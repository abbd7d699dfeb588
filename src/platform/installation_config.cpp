/*
 * Finds the installation's INI file and turns it into a configuration in which each missing key
 * keeps its built-in default. Loading first locates the file, then reads it into a table of keys
 * and values, and finally copies the known keys into the fields. Faulty lines do not stop the
 * reading: they are skipped and gathered as problems, which end up in the result and on the
 * warning output. Keys it does not know are ignored without a message.
 */
#include "platform/installation_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtDebug>

namespace spotmira {

namespace {

QString environment(const char *name, const QString &fallback)
{
    // A variable that is set but empty counts as unset, so the fallback applies.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

bool isFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The top-level "Key=Value" lines of an INI file, each value whole: unquoted commas stay in
// the text (QSettings would make a list of it and read it as empty). A value in double quotes
// loses them, with \" and \\ inside read as " and \.
QHash<QString, QString> readIniValues(const QString &path, QStringList *problems)
{
    QHash<QString, QString> values;
    QFile file(path);
    // An unreadable file leaves one problem and an empty table, so the caller ends up with the
    // defaults.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *problems << QStringLiteral("cannot be read: ") + file.errorString();
        return values;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Lines before the first section header count as top-level, as do those under "[General]" in
    // any letter case. Lines of other sections are still checked for their form, but their values
    // are dropped.
    bool topLevel = true;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            topLevel = line.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Refuses both a line without "=" (index -1) and one with an empty key (index 0).
        if (equals <= 0) {
            *problems << where + QStringLiteral("no \"Key=Value\"");
            continue;
        }
        const QString key = line.left(equals).trimmed();
        QString value = line.mid(equals + 1).trimmed();
        if (value.startsWith(QLatin1Char('"'))) {
            // The size check catches a lone quote, which would otherwise pass as both the opening
            // and the closing one.
            if (value.size() < 2 || !value.endsWith(QLatin1Char('"'))) {
                *problems << where +
                                 QStringLiteral("the value of %1 lacks its closing quote").arg(key);
                continue;
            }
            // The outer quotes go first, then the escapes: "a\"b, c" in the file is read as a"b,
            // c.
            value = value.mid(1, value.size() - 2)
                        .replace(QLatin1String("\\\""), QLatin1String("\""))
                        .replace(QLatin1String("\\\\"), QLatin1String("\\"));
        }
        if (topLevel)
            values.insert(key, value);
    }
    return values;
}

} // namespace

QString InstallationConfig::locate(const QString &programFolder)
{
    QStringList candidates;
    // An unset variable adds an empty candidate, which the file check below rejects. A path that
    // names no regular file is passed over too, and the search goes on with the next place.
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
    QStringList problems;
    const QHash<QString, QString> values = readIniValues(path, &problems);
    // The fallback is the field's own default, taken before the assignment. It stands only when
    // the key is absent: a line "GmailHost=" with nothing after it sets the host to an empty text.
    const auto value = [&values](const char *key, const QString &fallback) {
        return values.value(QLatin1String(key), fallback);
    };
    config.wsprnetHost = value("WsprnetHost", config.wsprnetHost);
    config.echoServiceAddress = value("EchoServiceAddress", config.echoServiceAddress);
    config.wsprLiveAddress = value("WsprLiveAddress", config.wsprLiveAddress);
    config.downloadHost = value("DownloadHost", config.downloadHost);
    config.senderAddress = value("SenderAddress", config.senderAddress);
    config.relayHost = value("RelayHost", config.relayHost);
    config.relayUser = value("RelayUser", config.relayUser);
    config.relayPassword = value("RelayPassword", config.relayPassword);
    config.relayDomainWord = value("RelayDomainWord", config.relayDomainWord);
    config.homeDomainWord = value("HomeDomainWord", config.homeDomainWord);
    config.homeHost = value("HomeHost", config.homeHost);
    config.gmailHost = value("GmailHost", config.gmailHost);
    config.pskReporterMqttHost = value("PskReporterMqttHost", config.pskReporterMqttHost);
    // The list is split at commas and trimmed, with blank parts dropped: "one, two,," gives two
    // entries. An entry therefore cannot contain a comma or keep blanks at its ends.
    for (const QString &password : value("ProtectedPasswords", {}).split(QLatin1Char(','))) {
        if (!password.trimmed().isEmpty())
            config.protectedPasswords << password.trimmed();
    }
    config.caFile = value("CaFile", config.caFile);
    config.source = path;
    for (const QString &problem : problems) {
        config.problems << QStringLiteral("Installation configuration %1: %2").arg(path, problem);
        qWarning().noquote() << config.problems.last();
    }
    return config;
}

// Needs the QCoreApplication object to exist already, because the program's folder is asked from
// it.
InstallationConfig InstallationConfig::load()
{
    return read(locate(QCoreApplication::applicationDirPath()));
}

} // namespace spotmira
