/*
 * Asks Qt for the machine's host name at each call.
 */
#include "platform/host_name.h"

#include <QSysInfo>

namespace spotmira {

QString computerName()
{
    return QSysInfo::machineHostName();
}

} // namespace spotmira
