/*
 * Answers address lookups from a string that a test can swap while the program runs; one mutex
 * guards both the read and the write, so the two may come from different threads.
 */
#pragma once

#include "platform/address_source.h"

#include <mutex>

namespace spotmira::testing {

// A local address that the test sets; starts off-line.
class SettableAddress final : public AddressSource {
public:
    explicit SettableAddress(const QString &address = QStringLiteral("127.0.0.1"))
        : m_address(address)
    {
    }
    QString localAddress() const override
    {
        std::lock_guard lock(m_mutex);
        return m_address;
    }
    void set(const QString &address)
    {
        std::lock_guard lock(m_mutex);
        m_address = address;
    }

private:
    mutable std::mutex m_mutex;
    QString m_address;
};

} // namespace spotmira::testing
