/*
 * Asks the system for its interfaces anew on each call and keeps nothing between calls, so a
 * changed network shows at the next one.
 */
#include "platform/address_source.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace spotmira {

QString SystemAddressSource::localAddress() const
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return QStringLiteral("127.0.0.1");
    QString address = QStringLiteral("127.0.0.1");
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto *inet = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
        if (::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text)) {
            address = QString::fromLatin1(text);
            // Leaves the loop instead of returning, so that the list is still freed below.
            break;
        }
    }
    ::freeifaddrs(list);
    return address;
}

} // namespace spotmira
