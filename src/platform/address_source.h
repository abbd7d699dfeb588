#pragma once

#include <QString>

namespace spotmira {

// The machine's own IPv4 address as the network stack reports it.
class AddressSource {
public:
    virtual ~AddressSource() = default;
    // The first IPv4 address of an interface that is up and not the loopback;
    // "127.0.0.1" when there is none. Safe to call from any thread.
    virtual QString localAddress() const = 0;
};

class SystemAddressSource final : public AddressSource {
public:
    QString localAddress() const override;
};

} // namespace spotmira
