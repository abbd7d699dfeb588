#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace spotmira {

struct ClickHouseAnswer {
    bool ok = false;
    QByteArray body;
    // The failure, with the server's own first line when it sent one.
    QString error;
};

// ClickHouse's HTTP interface at one address: a read as GET (what a read-only user such as
// wspr.live's may send), a write as POST with its data as the body. Blocking: run it off the
// window thread. A set `cancelled` ends the exchange within a tenth of a second.
class ClickHouseClient {
public:
    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long TotalTimeoutSeconds = 300;
    // A larger answer fails: chart answers are a few thousand rows.
    static constexpr qint64 MaxAnswerBytes = 64LL * 1024 * 1024;

    explicit ClickHouseClient(const QString &address) : m_address(address) {}

    QString address() const { return m_address; }
    ClickHouseAnswer read(const QString &query, const std::atomic_bool *cancelled = nullptr) const;
    ClickHouseAnswer write(const QString &statement, const QByteArray &data = {},
                           const std::atomic_bool *cancelled = nullptr) const;

private:
    ClickHouseAnswer exchange(const QString &query, const QByteArray *data,
                              const std::atomic_bool *cancelled) const;

    QString m_address;
};

} // namespace spotmira
