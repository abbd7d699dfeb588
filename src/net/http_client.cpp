/*
 * Each get() runs one blocking GET on a libcurl handle of its own. libcurl hands the answer in
 * pieces to receive() and receiveHeader(), which fill a Download on get()'s stack; get() then
 * turns its flags and libcurl's result code into the response. The cookie store and the header
 * list sit in Shared, which every request uses, so the client must outlive its running requests.
 * initialiseLibrary() has to run first, as constructing a client already calls libcurl.
 * retryAfterTime() stands apart and turns a "Retry-After" text into a time with an upper bound.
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

// What one transfer gathers, reached by the callbacks through their user pointer. The two flags
// tell get() which bound ended the transfer, as libcurl reports the same write error for both.
struct Download {
    QByteArray body;
    QByteArray retryAfter;
    qint64 maxBytes = 0;
    // Runs on from one piece to the next: after 60,000 bytes without a line break, a next piece of
    // 10,000 is refused at its 5,001st byte.
    qsizetype lineLength = 0;
    bool lineTooLong = false;
    bool tooLarge = false;
};

size_t receive(char *data, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const size_t bytes = size * count;
    // A bound of 0 or less means none. The test comes before the append, so the body never
    // outgrows it: with a bound of 1000 and 900 bytes held, 100 more pass and 101 do not.
    if (download->maxBytes > 0 && download->body.size() + qint64(bytes) > download->maxBytes) {
        download->tooLarge = true;
        return 0; // ends the transfer
    }
    for (size_t i = 0; i < bytes; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            download->lineLength = 0;
        } else if (++download->lineLength > HttpClient::MaxLineLength) {
            download->lineTooLong = true;
            return 0;
        }
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

// One header line of the answer; with redirects followed, only the last answer's count.
size_t receiveHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const size_t bytes = size * count;
    const QByteArrayView line(data, qsizetype(bytes));
    // A status line starts a new answer, so a redirect's value is gone before the headers of its
    // target arrive.
    if (line.startsWith("HTTP/"))
        download->retryAfter.clear();
    constexpr QByteArrayView Name = "retry-after:";
    // The length test keeps first() and sliced() within the line. "Retry-After: 120" with its line
    // end is stored as "120".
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
    const auto at = [](int year, const QString &month, const QString &day, const QString &hour,
                       const QString &minute, const QString &second) {
        // "Mar" stands at index 2 and gives month 3; an unknown name gives -1 and so month 0,
        // which makes the date invalid. The asctime form pads a one-digit day with a blank, hence
        // the trim.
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
    curl_slist *headers = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    Shared()
    {
        headers = curl_slist_append(headers, (QByteArray("Accept: ") + Accept).constData());
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock);
        // libcurl keeps this pointer for the lock functions, so the object must stay at its
        // address; the client holds it by unique_ptr.
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~Shared()
    {
        // The lock functions may still be called in here, which works because the mutexes are
        // destroyed after this body.
        curl_share_cleanup(share);
        curl_slist_free_all(headers);
    }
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
    // Megabytes are rounded down: a bound of 2,621,440 bytes reads "2 MB", and one of 1,048,575 is
    // still told in bytes.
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
    // all_of() is true for an empty text, hence the test before it. "120" at 12:00:00 gives
    // 12:02:00, while "0" gives the present moment and so no time at all.
    if (!text.isEmpty() &&
        std::all_of(text.cbegin(), text.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Digits past the longest wait need not be read.
        const qint64 seconds = text.size() > 9 ? MaxRetryAfterSeconds : text.toLongLong();
        until = now.addSecs(qMin(seconds, MaxRetryAfterSeconds));
    } else {
        until = httpDate(QString::fromLatin1(text)).toUTC();
    }
    if (!until.isValid() || until <= now)
        return std::nullopt;
    // Bounds the date form, as the seconds are bounded already: a date three days ahead becomes
    // one day ahead.
    return qMin(until, now.addSecs(MaxRetryAfterSeconds));
}

HttpClient::HttpClient() : m_shared(std::make_unique<Shared>()) {}

// Defined here, where Shared is a complete type, as unique_ptr needs for deleting it.
HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const QString &url, const HttpLimits &limits)
{
    HttpResponse response;
    CURL *curl = curl_easy_init();
    if (!curl || !m_shared->share) {
        curl_easy_cleanup(curl);
        response.error = QStringLiteral("HTTP client not available");
        return response;
    }

    Download download;
    download.maxBytes = limits.maxBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // libcurl reads this list in place without copying it, so it is freed only with the client.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_shared->headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_SHARE, m_shared->share);
    // Cookies live in memory as long as the client does.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Time-outs without signals, as several threads need. libcurl then leaves SIGPIPE alone too,
    // so the program relies on initialiseLibrary() having ignored it.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // A status of 400 or above ends the request with an error and no body. The headers have been
    // read by then, so a 503 still delivers its "Retry-After".
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &download);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = performCancellable(curl, limits.cancelled);
    // Must be read before the handle is cleaned up. The status and the retry text are filled in
    // ahead of the error returns, so that a caller can see them on a failed request too.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_cleanup(curl);
    response.retryAfter = std::move(download.retryAfter);

    // The client's own bounds are tested before the result code, which would name just a write
    // error for them.
    if (download.tooLarge) {
        response.error = tooLargeText(download.maxBytes);
        return response;
    }
    if (download.lineTooLong) {
        response.error = QStringLiteral("Max line length exceeded.");
        return response;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        response.error = cancelledText();
        return response;
    }
    if (rc != CURLE_OK) {
        // libcurl does not fill the buffer for every error; its general text for the code stands
        // in then.
        response.error = errorBuffer[0] ? QString::fromLatin1(errorBuffer)
                                        : QString::fromLatin1(curl_easy_strerror(rc));
        return response;
    }
    response.ok = true;
    response.body = std::move(download.body);
    return response;
}

} // namespace spotmira
