/*
 * Polls the local address on a background thread and signals when the machine goes on-line or
 * off-line. The address, the on-line state and the stop flag are shared under one mutex, while the
 * signal is queued to the watcher's own thread.
 */
#include "net/address_watcher.h"

#include "platform/address_source.h"

#include <chrono>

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
    // Read on the caller's thread before the loop starts, so localAddress() is current on return.
    read();
    std::lock_guard lock(m_mutex);
    m_stopping = false;
    m_thread = std::thread(&AddressWatcher::run, this);
}

void AddressWatcher::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the loop cannot miss the wake-up between testing the flag and
        // going to sleep.
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool AddressWatcher::isActive() const
{
    return m_thread.joinable();
}

QString AddressWatcher::localAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_address;
}

void AddressWatcher::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(m_intervalMs),
                            [this] { return m_stopping; })) {
        // read() takes this same non-recursive mutex and would deadlock if it were still held.
        lock.unlock();
        read();
        lock.lock();
    }
}

void AddressWatcher::read()
{
    const QString address = m_source.localAddress();
    const bool online = isOnlineAddress(address);
    bool changed = false;
    {
        std::lock_guard lock(m_mutex);
        m_address = address;
        changed = online != m_online;
        m_online = online;
    }
    if (changed) {
        // Delivered on the watcher's own thread through its event loop.
        QMetaObject::invokeMethod(
            this, [this, online] { emit onlineChanged(online); }, Qt::QueuedConnection);
    }
}

} // namespace spotmira
