#pragma once

#include <QString>

namespace spotmira {

// Whether a public address lets the spot fetch run: neither empty nor "127.0.0.1".
bool isUsablePublicAddress(const QString &address);

// The address label: "IP: " and the address, or a mask when it is not to be shown.
QString addressLabelText(const QString &publicAddress, bool showAddress);

} // namespace spotmira
