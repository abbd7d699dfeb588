#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace spotmira {

// Where WSJT-X's UDP messages are listened for: a local address (WSJT-X's default server
// 127.0.0.1:2237) that one listener takes, or a multicast group (239.255.0.1) that several
// programs on the machine share.
struct WsjtxAddress {
    static constexpr quint16 DefaultPort = 2237;

    QHostAddress host;
    quint16 port = DefaultPort;

    bool isMulticast() const { return host.isMulticast(); }
    // "127.0.0.1:2237", "[::1]:2237".
    QString text() const;
};

// A setting's text read as an address: "host:port", "host" (port 2237) or "[IPv6]:port",
// the host an IP address or "localhost". Empty text is no address and no fault: WSJT-X is
// not listened to.
struct WsjtxAddressReading {
    std::optional<WsjtxAddress> address;
    // Why the text is no address; empty when it is one or is empty.
    QString failure;
};
WsjtxAddressReading readWsjtxAddress(const QString &text);

} // namespace spotmira
