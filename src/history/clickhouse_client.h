#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace spotmira {

class HttpClient;

// The user and password a ClickHouse server is asked with (HTTP basic authentication);
// no user: the server's default user.
struct ClickHouseLogin {
    QString user;
    QString password;
    bool operator==(const ClickHouseLogin &) const = default;
};

struct ClickHouseAnswer {
    bool ok = false;
    QByteArray body;
    // The failure, with the server's own first line when it sent one.
    QString error;
};

// ClickHouse's HTTP interface at one base address: a read as GET (what a read-only user such
// as wspr.live's may send), a write as POST with its data as the body. Blocking: run it off
// the window thread. A set `cancelled` ends the exchange within a tenth of a second. The
// statement is the only query parameter sent: an address that brings its own (or a user and
// password inside it) is refused before anything is sent. The exchanges go through the
// program's HTTP client (copies of a client share one), asking for a compressed answer.
class ClickHouseClient {
public:
    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long TotalTimeoutSeconds = 300;
    // A larger answer fails: chart answers are a few thousand rows.
    static constexpr qint64 MaxAnswerBytes = 64LL * 1024 * 1024;

    explicit ClickHouseClient(const QString &address, const ClickHouseLogin &login = {});

    QString address() const { return m_address; }
    const ClickHouseLogin &login() const { return m_login; }
    // Why `address` is not a server's base address (scheme http or https, host, optional
    // port and path; nothing else); empty when it is one. Without a scheme it is reached by
    // HTTPS.
    static QString addressFailure(const QString &address);
    ClickHouseAnswer read(const QString &query, const std::atomic_bool *cancelled = nullptr) const;
    ClickHouseAnswer write(const QString &statement, const QByteArray &data = {},
                           const std::atomic_bool *cancelled = nullptr) const;
    // A write whose data is made while it goes out: `source` fills the room it is given and
    // returns the bytes written, 0 at the end, -1 to give up (the answer then says
    // "cancelled").
    using Source = std::function<qsizetype(char *into, qsizetype room)>;
    ClickHouseAnswer writeStreamed(const QString &statement, const Source &source,
                                   const std::atomic_bool *cancelled = nullptr) const;

private:
    ClickHouseAnswer exchange(const QString &query, const QByteArray *data, const Source *source,
                              const std::atomic_bool *cancelled) const;

    QString m_address;
    ClickHouseLogin m_login;
    std::shared_ptr<HttpClient> m_http;
};

} // namespace spotmira
