#pragma once

#include <QString>
#include <QStringList>

namespace spotmira {

// Values that an installation supplies and the programs never carry built in. Read once at
// start from the first INI file found (see `locate`); every key is optional.
struct InstallationConfig {
    QString wsprnetHost = QStringLiteral("wsprnet.org");
    QString echoServiceAddress = QStringLiteral("http://api.ipify.org/");
    // The wspr.live database's HTTP interface; plain HTTP only when the address says so.
    QString wsprLiveAddress = QStringLiteral("https://db1.wspr.live/");
    QString downloadHost;
    QString senderAddress;
    QString relayHost;
    QString relayUser;
    QString relayPassword;
    QString relayDomainWord;
    QString homeDomainWord;
    QString homeHost;
    QString gmailHost = QStringLiteral("smtp.gmail.com");
    // The broker of PSK Reporter's MQTT spot feed: "mqtts://host:port" for TLS, "mqtt://..." or
    // "host:port" for plain MQTT. PSK Reporter's public broker offers TLS on port 1884.
    QString pskReporterMqttHost = QStringLiteral("mqtts://mqtt.pskreporter.info:1884");
    QStringList protectedPasswords;
    QString caFile;
    // The file the values came from; empty when the defaults stand.
    QString source;
    // One line for each line of the file that could not be read; printed on stderr by read()
    // and written to the diagnostic log at start.
    QStringList problems;

    // The first existing file of: $SPOTMIRA_CONFIG; spotmira.ini in `programFolder`;
    // Harnok/spotmira.ini in $XDG_CONFIG_HOME (default ~/.config), then in each folder of
    // $XDG_CONFIG_DIRS (default /etc/xdg). Empty when there is none.
    static QString locate(const QString &programFolder);

    // The values of `path`, the defaults for keys it lacks; all defaults for an empty path.
    static InstallationConfig read(const QString &path);

    // locate() and read() for the running program.
    static InstallationConfig load();
};

} // namespace spotmira
