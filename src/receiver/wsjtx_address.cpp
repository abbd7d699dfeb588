/*
 * Reads the listening address from a setting's text and writes one back as text.
 * readWsjtxAddress() first splits the port off by brackets or by the number of colons, then checks
 * the port and the host. Names other than "localhost" are refused, as no name is looked up.
 */
#include "receiver/wsjtx_address.h"

namespace spotmira {

QString WsjtxAddress::text() const
{
    // The brackets keep the colons of an IPv6 address apart from the port, so readWsjtxAddress()
    // can read the text back.
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
                             ? QStringLiteral("[%1]").arg(host.toString())
                             : host.toString();
    return QStringLiteral("%1:%2").arg(name).arg(port);
}

WsjtxAddressReading readWsjtxAddress(const QString &text)
{
    const QString given = text.trimmed();
    if (given.isEmpty())
        return {};
    const auto refused = [&](const QString &why) {
        return WsjtxAddressReading{std::nullopt, QStringLiteral("\"%1\": %2").arg(given, why)};
    };

    // The host and the port text: "[v6]:port", "v6" (more than one colon), "host:port", "host".
    QString hostText = given;
    QString portText;
    if (given.startsWith(QLatin1Char('['))) {
        const qsizetype close = given.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refused(QStringLiteral("the \"[\" of an IPv6 address has no \"]\""));
        // In "[::1]:2237" the "]" is at index 4, so three characters from index 1 give "::1".
        hostText = given.mid(1, close - 1);
        const QString rest = given.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return refused(QStringLiteral("only \":port\" may follow the \"]\""));
            portText = rest.mid(1);
            if (portText.isEmpty())
                return refused(QStringLiteral("the port is missing after \":\""));
        }
    } else if (given.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = given.indexOf(QLatin1Char(':'));
        hostText = given.left(colon);
        portText = given.mid(colon + 1);
        if (portText.isEmpty())
            return refused(QStringLiteral("the port is missing after \":\""));
    }

    WsjtxAddress address;
    if (!portText.isEmpty()) {
        bool ok = false;
        // Port 0 is refused too: binding to it would let the system pick a port.
        const uint port = portText.toUInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return refused(QStringLiteral("the port must be a number from 1 to 65535"));
        address.port = quint16(port);
    }
    if (hostText.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(hostText))
        return refused(QStringLiteral("\"%1\" is no IP address (such as 127.0.0.1 or "
                                      "239.255.0.1)")
                           .arg(hostText));
    if (address.host.isBroadcast())
        return refused(QStringLiteral("a broadcast address cannot be listened on"));
    return {address, {}};
}

} // namespace spotmira
