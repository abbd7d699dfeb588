#pragma once

#include "net/http_request.h"
#include "platform/http_getter.h"

#include <QDateTime>

#include <memory>
#include <optional>

namespace spotmira {

// The program's one HTTP client, on libcurl: every exchange (pages, services, ClickHouse
// servers, push channels) is an HttpRequest sent here, under the same rules: never a proxy
// (whatever the environment says), no signals, connect and total time-outs, a fresh
// connection for every request, http and https only, the request's size bound and cancel,
// and one rule for failure texts (libcurl's own message, or the client's text for its
// bounds and cancel), none of which ever holds the request's secrets. A dead server fails
// after the time-outs. Requests from several threads run side by side and share the
// cookies of those that keep them.
class HttpClient final : public HttpGetter {
public:
    HttpClient();
    ~HttpClient() override;
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // A page as HttpRequest::page asks for it.
    HttpResponse get(const QString &url, const HttpLimits &limits = {}) override;
    // Blocking, on the calling thread.
    HttpResponse send(const HttpRequest &request);

    // A page's time-outs.
    static constexpr long ConnectTimeoutSeconds = 15;
    static constexpr long TotalTimeoutSeconds = 60;
    // A longer line fails the request, as a server gone wrong may send without end.
    static constexpr qsizetype MaxLineLength = 65000;

    static const char *const Accept;
    static const char *const UserAgent;

    // The failure texts of the client's own bounds.
    static QString tooLargeText(qint64 maxBytes);
    static QString cancelledText();

    // The answers after which a server's "Retry-After" is honoured.
    static bool asksToWait(long status) { return status == 429 || status == 503; }
    // The longest wait honoured: a server's word is not taken for longer than a day.
    static constexpr qint64 MaxRetryAfterSeconds = 24 * 3600;
    // The time a "Retry-After" value names: `nowUtc` plus its seconds, or its HTTP date
    // (IMF-fixdate, RFC 850 or asctime form), at most MaxRetryAfterSeconds ahead. None for a
    // value that does not read or names no time after `nowUtc`.
    static std::optional<QDateTime> retryAfterTime(const QByteArray &value,
                                                   const QDateTime &nowUtc);

    // Once per process, before any other thread runs: libcurl's global set-up.
    static void initialiseLibrary();

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

} // namespace spotmira
