/*
 * Polls an address source and turns its answers into on-line and off-line changes. activate()
 * reads once and then hands read() to a repeating job; each read stores the address and the state
 * under one mutex and posts a signal only when the state flipped.
 */
#include "net/address_watcher.h"

#include "platform/address_source.h"

namespace spotmira {

AddressWatcher::AddressWatcher(const AddressSource &source, int intervalMs, QObject *parent)
    : QObject(parent), m_source(source), m_intervalMs(intervalMs)
{
}

AddressWatcher::~AddressWatcher()
{
    stop();
}

bool AddressWatcher::isOnlineAddress(const QString &address)
{
    return !address.isEmpty() && address != QLatin1String("127.0.0.1") &&
           address != QLatin1String("::1");
}

void AddressWatcher::activate()
{
    if (isActive())
        return;
    // This first read runs on the caller's thread, so localAddress() already reflects the source
    // when activate() returns.
    read();
    m_reading = m_jobs.repeat(m_intervalMs, [this] { read(); });
}

void AddressWatcher::stop()
{
    if (!m_reading)
        return;
    m_reading->stop();
    m_reading.reset();
}

bool AddressWatcher::isActive() const
{
    return m_reading != nullptr;
}

QString AddressWatcher::localAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_address;
}

void AddressWatcher::read()
{
    const QString address = m_source.localAddress();
    const bool online = isOnlineAddress(address);
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        m_address = address;
        // m_online starts false, so a first off-line read reports nothing.
        changed = online != m_online;
        m_online = online;
    }
    if (changed) {
        // Delivered on the watcher's own thread through its event loop.
        m_jobs.post([this, online] { emit onlineChanged(online); });
    }
}

} // namespace spotmira
