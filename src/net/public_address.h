#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace spotmira {

// Whether a public address lets the spot fetch run: neither empty nor "127.0.0.1".
bool isUsablePublicAddress(const QString &address);

// The address label: "IP: " and the address, or a mask when it is not to be shown.
QString addressLabelText(const QString &publicAddress, bool showAddress);

// The echo service's answer read as an address: trimmed of blanks and line ends, it must be
// an IPv4 or IPv6 address and nothing else. An answer that is not one gives nothing, so no
// page, error text or forged log line is ever taken for the address.
std::optional<QString> addressFromEchoAnswer(const QByteArray &answer);

} // namespace spotmira
