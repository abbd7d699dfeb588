/*
 * Checks and words the public address; nothing here keeps state or uses the network.
 */
#include "net/public_address.h"

#include <arpa/inet.h>

namespace spotmira {

bool isUsablePublicAddress(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("127.0.0.1");
}

QString addressLabelText(const QString &publicAddress, bool showAddress)
{
    return QStringLiteral("IP: ") +
           (showAddress ? publicAddress : QStringLiteral("vvv.www.xxx.yyy"));
}

std::optional<QString> addressFromEchoAnswer(const QByteArray &answer)
{
    const QByteArray text = answer.trimmed();
    // The longest IPv6 text form, with an embedded IPv4 address, has 45 characters.
    if (text.isEmpty() || text.size() > 45 || text.contains('\0'))
        return std::nullopt;
    // Room for an IPv6 address, the larger of the two; just the return code is used.
    unsigned char buffer[16];
    const QByteArray terminated(text.constData(), text.size());
    if (inet_pton(AF_INET, terminated.constData(), buffer) != 1 &&
        inet_pton(AF_INET6, terminated.constData(), buffer) != 1)
        return std::nullopt;
    return QString::fromLatin1(text);
}

} // namespace spotmira
