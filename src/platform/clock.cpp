/*
 * Reads the system's clock afresh on each call, keeping no state.
 */
#include "platform/clock.h"

namespace spotmira {

QDateTime SystemClock::nowLocal() const
{
    return QDateTime::currentDateTime();
}

QDateTime SystemClock::nowUtc() const
{
    return QDateTime::currentDateTimeUtc();
}

} // namespace spotmira
