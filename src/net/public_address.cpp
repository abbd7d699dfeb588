#include "net/public_address.h"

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

} // namespace spotmira
