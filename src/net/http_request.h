#pragma once

#include "platform/http_getter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace spotmira {

// One HTTP exchange as HttpClient::send carries it out: what goes on the wire, how the
// answer is bounded and who may end it. The defaults are a plain service request (no
// cookies, no redirects, an error status read as an answer like any other, libcurl's own
// "Accept"); `page` makes the request the WSPRnet server and the echo service expect.
struct HttpRequest {
    enum class Method { Get, Post };

    QString url;
    Method method = Method::Get;
    // The body of a POST, sent as it stands. Without a content type a POST body goes as
    // "application/x-www-form-urlencoded", libcurl's own.
    QByteArray body;
    QByteArray contentType;
    // Header lines of their own, "Name: value" each; one with a name libcurl sends by
    // itself (such as "Accept") takes that header's place.
    QList<QByteArray> headers;
    // None when empty.
    QByteArray userAgent;
    // HTTP basic authentication when `user` is given; a bearer token otherwise when
    // `bearerToken` is. Neither is ever part of an error text.
    QString user;
    QString password;
    QString bearerToken;

    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 60;
    // A body larger than this fails the request (0: unbounded); so does a line longer than
    // `maxLineLength` (0: unbounded), as a server gone wrong may send without end.
    qint64 maxBytes = 0;
    qsizetype maxLineLength = 0;
    // Set, it ends the exchange within a tenth of a second, whatever the server does.
    const std::atomic_bool *cancelled = nullptr;
    // Given, the body of a successful (2xx) answer is handed over piece by piece as it comes
    // in instead of being kept in the response, so that a large answer is read in slices
    // without being held whole; the bounds still count every byte. Returning false ends the
    // exchange. An error status's body is kept in the response as always, for its text.
    std::function<bool(QByteArrayView)> sink;
    // Given with a POST, the body is taken from it piece by piece as the request goes out
    // (sent chunked) instead of from `body`, so that a large body is never held whole: it
    // writes at most `room` bytes to `into` and returns how many, 0 at the body's end, -1
    // to end the exchange.
    std::function<qsizetype(char *into, qsizetype room)> source;

    // HTTP/1.1 only, never a later version.
    bool http11Only = false;
    // Redirects to http or https followed, at most ten.
    bool followRedirects = false;
    // An error status (400 or above) fails the request, with libcurl's text for it.
    bool failOnErrorStatus = false;
    // Cookies kept in memory for the client's life and shared by its requests.
    bool keepCookies = false;
    // The answer asked for compressed in any coding libcurl reads, and read uncompressed.
    bool compressed = false;

    // A page as the WSPRnet server and the echo service are asked for it: GET, HTTP/1.1,
    // cookies, redirects followed, fixed "Accept" and "User-Agent" headers, an error status
    // failing the request, lines bounded, at the client's page time-outs.
    static HttpRequest page(const QString &url, const HttpLimits &limits = {});

    // `text` with every secret of the request (password, token, their basic-authentication
    // form) blotted out.
    QString redacted(QString text) const;
};

} // namespace spotmira
