/*
 * Sends HTTP requests through libcurl and sorts each outcome into success or one kind of failure.
 * send() sets up a fresh easy handle from the request, runs it through performCancellable() and
 * then reads the result; while it runs, libcurl calls receive(), receiveHeader() and sendPiece(),
 * which keep their progress in a Download on send()'s stack. The cookie store outlives the
 * requests and is shared under locks. initialiseLibrary() belongs before the first request, while
 * no other thread uses libcurl; retryAfterTime() turns the raw Retry-After text into a time.
 */
#include "net/http_client.h"

#include "net/curl_transfer.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <mutex>

namespace spotmira {

const char *const HttpClient::Accept = "text/html, */*";
const char *const HttpClient::UserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0; MAAU)";

namespace {

// Progress of one transfer, handed to the callbacks as their user pointer. tooLarge, lineTooLong
// and sinkRefused record why receive() stopped the transfer, because libcurl reports a refused
// piece only as a general write error.
struct Download {
    CURL *curl = nullptr;
    const HttpRequest *request = nullptr;
    QByteArray body;
    QByteArray retryAfter;
    qint64 received = 0;
    // Kept between calls of receive(), since a line may be split over pieces: 300 characters at
    // the end of one and 200 at the start of the next count as 500.
    qsizetype lineLength = 0;
    bool lineTooLong = false;
    bool tooLarge = false;
    bool sinkRefused = false;
    bool sourceFailed = false;

    // Whether the body now coming in goes to the request's sink: only a successful answer's.
    bool streamed() const
    {
        if (!request->sink)
            return false;
        // Asked anew for each piece, so it is the status of the answer now arriving. The page of
        // an error answer is gathered in `body` instead and does not reach the sink.
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }
};

size_t receive(char *data, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const HttpRequest &request = *download->request;
    const size_t bytes = size * count;
    // Checked before the piece is used, so the limit is not passed even by part of a piece: with
    // maxBytes 1000 and 900 received, a piece of 100 is taken and one of 101 refused whole. Zero
    // or less means no limit. For a compressed answer these are the unpacked bytes.
    if (request.maxBytes > 0 && download->received + qint64(bytes) > request.maxBytes) {
        download->tooLarge = true;
        return 0; // ends the transfer
    }
    download->received += qint64(bytes);
    // Checked ahead of the sink, so a piece with an overlong line is not passed on. Either
    // line-end character restarts the count; with a limit of 5, `abcde` and a line end pass, while
    // the sixth character of `abcdef` stops the transfer.
    if (request.maxLineLength > 0) {
        for (size_t i = 0; i < bytes; ++i) {
            if (data[i] == '\n' || data[i] == '\r') {
                download->lineLength = 0;
            } else if (++download->lineLength > request.maxLineLength) {
                download->lineTooLong = true;
                return 0;
            }
        }
    }
    if (download->streamed()) {
        if (!request.sink(QByteArrayView(data, qsizetype(bytes)))) {
            download->sinkRefused = true;
            return 0;
        }
        return bytes;
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

// The next piece of a streamed request body.
size_t sendPiece(char *into, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const qsizetype wrote = download->request->source(into, qsizetype(size * count));
    if (wrote < 0) {
        download->sourceFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return size_t(wrote);
}

// One header line of the answer; with redirects followed, only the last answer's count.
size_t receiveHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    if (line.startsWith("HTTP/"))
        download->retryAfter.clear();
    // Header names ignore case. From `Retry-After: 120` with its line end, `120` is kept, as a
    // copy because libcurl's line is gone after the call.
    constexpr QByteArrayView Name = "retry-after:";
    if (line.size() > Name.size() &&
        line.first(Name.size()).compare(Name, Qt::CaseInsensitive) == 0)
        download->retryAfter = line.sliced(Name.size()).trimmed().toByteArray();
    return bytes;
}

// An HTTP date in any of its three forms (always GMT), or else a date of RFC 2822 with its
// offset; invalid when the text is none of them. Month names are English in every locale.
QDateTime httpDate(const QString &text)
{
    static const QRegularExpression imfFixdate(QStringLiteral(
        "^[A-Za-z]{3}, (\\d{2}) ([A-Za-z]{3}) (\\d{4}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression rfc850(QStringLiteral(
        "^[A-Za-z]+, (\\d{2})-([A-Za-z]{3})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) GMT$"));
    static const QRegularExpression asctime(QStringLiteral(
        "^[A-Za-z]{3} ([A-Za-z]{3}) ([ \\d]\\d) (\\d{2}):(\\d{2}):(\\d{2}) (\\d{4})$"));
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // An unknown month gives index -1 and so month 0, which makes the date invalid rather than
    // wrong; `Nov` is index 10 and month 11. trimmed() drops the pad of an asctime day such as `
    // 6`.
    const auto at = [](int year, const QString &month, const QString &day, const QString &hour,
                       const QString &minute, const QString &second) {
        return QDateTime(QDate(year, int(months.indexOf(month)) + 1, day.trimmed().toInt()),
                         QTime(hour.toInt(), minute.toInt(), second.toInt()), Qt::UTC);
    };
    if (const auto m = imfFixdate.match(text); m.hasMatch())
        return at(m.captured(3).toInt(), m.captured(2), m.captured(1), m.captured(4), m.captured(5),
                  m.captured(6));
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        // Two-digit years: this century, as a server writing them now means.
        return at(2000 + m.captured(3).toInt(), m.captured(2), m.captured(1), m.captured(4),
                  m.captured(5), m.captured(6));
    }
    if (const auto m = asctime.match(text); m.hasMatch())
        return at(m.captured(6).toInt(), m.captured(1), m.captured(2), m.captured(3), m.captured(4),
                  m.captured(5));
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

} // namespace

// The cookie store that every request of the client shares, with the locks libcurl asks
// for when requests run on several threads.
struct HttpClient::Shared {
    CURLSH *share = curl_share_init();
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Shared()
    {
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    // libcurl calls the lock callbacks while it cleans up; the mutexes are still there because
    // members go after this body.
    ~Shared() { curl_share_cleanup(share); }
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Shared *>(self)->locks.at(size_t(data)).lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<Shared *>(self)->locks.at(size_t(data)).unlock();
    }
};

void HttpClient::initialiseLibrary()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A peer that closes the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

QString HttpClient::tooLargeText(qint64 maxBytes)
{
    return maxBytes >= 1024 * 1024
               ? QStringLiteral("Answer larger than %1 MB").arg(maxBytes / (1024 * 1024))
               : QStringLiteral("Answer larger than %1 bytes").arg(maxBytes);
}

QString HttpClient::cancelledText()
{
    return QStringLiteral("Request cancelled");
}

std::optional<QDateTime> HttpClient::retryAfterTime(const QByteArray &value,
                                                    const QDateTime &nowUtc)
{
    const QByteArray text = value.trimmed();
    const QDateTime now = nowUtc.toUTC();
    QDateTime until;
    // all_of is true for an empty text, hence the first test; an empty value then fails as a date.
    // At most nine digits are converted, because a number too long for 64 bits would come back as
    // 0 and look like no wait at all.
    if (!text.isEmpty() &&
        std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits past the longest wait need not be read.
        const qint64 seconds = text.size() > 9 ? MaxRetryAfterSeconds : text.toLongLong();
        until = now.addSecs(qMin(seconds, MaxRetryAfterSeconds));
    } else {
        until = httpDate(QString::fromLatin1(text)).toUTC();
    }
    // A wait of 0 seconds or a date already past means there is nothing to wait for, and gives the
    // same result as an unreadable value.
    if (!until.isValid() || until <= now)
        return std::nullopt;
    return qMin(until, now.addSecs(MaxRetryAfterSeconds));
}

HttpClient::HttpClient() : m_shared(std::make_unique<Shared>()) {}

HttpClient::~HttpClient() = default;

HttpRequest HttpRequest::page(const QString &url, const HttpLimits &limits)
{
    HttpRequest request;
    request.url = url;
    request.headers = {QByteArray("Accept: ") + HttpClient::Accept};
    request.userAgent = HttpClient::UserAgent;
    request.connectTimeoutSeconds = HttpClient::ConnectTimeoutSeconds;
    request.totalTimeoutSeconds = HttpClient::TotalTimeoutSeconds;
    request.maxBytes = limits.maxBytes;
    request.maxLineLength = HttpClient::MaxLineLength;
    request.cancelled = limits.cancelled;
    request.http11Only = true;
    request.followRedirects = true;
    request.failOnErrorStatus = true;
    request.keepCookies = true;
    return request;
}

QString HttpRequest::redacted(QString text) const
{
    const QString blot = QStringLiteral("***");
    // Basic login sends user and password joined and in Base64, so that form has to be blotted
    // too: user `a` with password `b` travels as `YTpi`.
    QStringList secrets{password, bearerToken};
    if (!user.isEmpty())
        secrets << QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
    for (const QString &secret : std::as_const(secrets)) {
        if (!secret.isEmpty())
            text.replace(secret, blot);
    }
    return text;
}

HttpResponse HttpClient::get(const QString &url, const HttpLimits &limits)
{
    return send(HttpRequest::page(url, limits));
}

namespace {

// The one rule for a failed request's text: the client's own for its bounds and cancel,
// else libcurl's message for the transfer (its error buffer, or the code's text when the
// buffer is empty, as it is after a refused login).
QString failureText(HttpFailure failure, const HttpRequest &request, CURLcode rc,
                    const char *message)
{
    switch (failure) {
    case HttpFailure::TooLarge:
        return HttpClient::tooLargeText(request.maxBytes);
    case HttpFailure::LineTooLong:
        return QStringLiteral("Max line length exceeded.");
    case HttpFailure::Cancelled:
        return HttpClient::cancelledText();
    default:
        return request.redacted(message[0] ? QString::fromUtf8(message)
                                           : QString::fromLatin1(curl_easy_strerror(rc)));
    }
}

} // namespace

HttpResponse HttpClient::send(const HttpRequest &request)
{
    HttpResponse response;
    CURL *curl = curl_easy_init();
    if (!curl || !m_shared->share) {
        curl_easy_cleanup(curl);
        response.error = QStringLiteral("HTTP client not available");
        response.failure = HttpFailure::Transport;
        return response;
    }

    Download download;
    download.curl = curl;
    download.request = &request;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray address = request.url.toUtf8();
    curl_slist *headers = nullptr;
    // libcurl copies each string into the list, so temporaries will do, but the handle only points
    // at the list itself, which is therefore freed after the handle.
    for (const QByteArray &header : request.headers)
        headers = curl_slist_append(headers, header.constData());
    if (!request.contentType.isEmpty())
        headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).constData());
    // A source counts only for a POST and then takes the place of `body`. No length is given for
    // it beforehand, hence the chunks.
    const bool streamedBody = request.method == HttpRequest::Method::Post && request.source;
    if (streamedBody) {
        headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
        // No wait for "100 Continue" before the body goes.
        headers = curl_slist_append(headers, "Expect:");
    }
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    const QByteArray token = request.bearerToken.toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Never a proxy: otherwise a proxy variable in the environment sends even 127.0.0.1 to
    // the proxy.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // libcurl must not use signals for its timeouts, as requests may run on several threads. With
    // this set it also leaves SIGPIPE alone, which is why initialiseLibrary() ignores that signal
    // for the whole program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, request.totalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    if (streamedBody) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &sendPiece);
        curl_easy_setopt(curl, CURLOPT_READDATA, &download);
    } else if (request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl does not copy this body, so the request must stay unchanged until the transfer
        // ends. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.constData());
    if (!request.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    } else if (!request.bearerToken.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BEARER));
        curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, token.constData());
    }
    if (request.http11Only)
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    if (request.followRedirects) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    }
    // libcurl then ends a status of 400 or more with CURLE_HTTP_RETURNED_ERROR. Without this
    // option such an answer counts as a success, with the status left for the caller to read.
    if (request.failOnErrorStatus)
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    if (request.keepCookies) {
        curl_easy_setopt(curl, CURLOPT_SHARE, m_shared->share);
        // Cookies live in memory as long as the client does.
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    if (request.compressed)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &download);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = performCancellable(curl, request.cancelled);
    // Has to be read before the handle goes. It is filled for failures too and is 0 when no answer
    // came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    // Moved over ahead of the failure checks, so that a refused request, say with status 503,
    // still tells when to try again.
    response.retryAfter = std::move(download.retryAfter);

    // The limits come first, since libcurl's code for them is only a write error, which would end
    // up as Transport. A raised cancel flag counts only if the transfer failed: set after the last
    // byte, it leaves a complete answer valid. A sink that refuses data is treated as a cancel.
    if (download.tooLarge)
        response.failure = HttpFailure::TooLarge;
    else if (download.lineTooLong)
        response.failure = HttpFailure::LineTooLong;
    else if (rc != CURLE_OK && (rc == CURLE_ABORTED_BY_CALLBACK || download.sinkRefused ||
                                (request.cancelled && request.cancelled->load())))
        response.failure = HttpFailure::Cancelled;
    else if (rc == CURLE_HTTP_RETURNED_ERROR)
        response.failure = HttpFailure::ErrorStatus;
    else if (rc != CURLE_OK)
        response.failure = HttpFailure::Transport;
    // What was gathered in `body` is dropped on failure; pieces a sink has already taken cannot be
    // called back.
    if (response.failure != HttpFailure::None) {
        response.error = failureText(response.failure, request, rc, errorBuffer);
        return response;
    }
    response.ok = true;
    response.body = std::move(download.body);
    return response;
}

} // namespace spotmira
