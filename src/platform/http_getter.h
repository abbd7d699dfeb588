#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace spotmira {

// Why a request failed: the connection or the transfer (Transport), an error status the
// request was to fail on, one of the request's own bounds, or its cancel.
enum class HttpFailure { None, Transport, ErrorStatus, TooLarge, LineTooLong, Cancelled };

struct HttpResponse {
    bool ok = false;
    QByteArray body;
    // The failure's text when not ok.
    QString error;
    long status = 0;
    // The final answer's "Retry-After" value as sent (seconds or an HTTP date); empty when
    // it had none.
    QByteArray retryAfter;
    HttpFailure failure = HttpFailure::None;
};

// Bounds of one request: a body larger than `maxBytes` (0: unbounded) fails the request,
// and a set `cancelled` flag ends it within a tenth of a second, whatever the server does.
struct HttpLimits {
    qint64 maxBytes = 0;
    const std::atomic_bool *cancelled = nullptr;
};

// Fetches a page by plain GET on the calling thread. An implementation must allow calls
// from several threads at once, each with a request of its own.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;
    virtual HttpResponse get(const QString &url, const HttpLimits &limits = {}) = 0;
};

} // namespace spotmira
