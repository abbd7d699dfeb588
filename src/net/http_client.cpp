#include "net/http_client.h"

#include <curl/curl.h>

#include <csignal>

namespace spotmira {

const char *const HttpClient::Accept = "text/html, */*";
const char *const HttpClient::UserAgent =
    "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0; MAAU)";

namespace {

struct Download {
    QByteArray body;
    qsizetype lineLength = 0;
    bool lineTooLong = false;
};

size_t receive(char *data, size_t size, size_t count, void *userData)
{
    auto *download = static_cast<Download *>(userData);
    const size_t bytes = size * count;
    for (size_t i = 0; i < bytes; ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            download->lineLength = 0;
        } else if (++download->lineLength > HttpClient::MaxLineLength) {
            download->lineTooLong = true;
            return 0; // ends the transfer
        }
    }
    download->body.append(data, qsizetype(bytes));
    return bytes;
}

} // namespace

struct HttpClient::Handle {
    CURL *curl = curl_easy_init();
    curl_slist *headers = nullptr;
    ~Handle()
    {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
};

void HttpClient::initialiseLibrary()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // A peer that closes the connection must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

HttpClient::HttpClient() : m_handle(std::make_unique<Handle>())
{
    m_handle->headers =
        curl_slist_append(m_handle->headers, (QByteArray("Accept: ") + Accept).constData());
    // Cookies live in memory as long as the handle does.
    curl_easy_setopt(m_handle->curl, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient() = default;

HttpResponse HttpClient::get(const QString &url)
{
    HttpResponse response;
    CURL *curl = m_handle->curl;
    if (!curl) {
        response.error = QStringLiteral("HTTP client not available");
        return response;
    }

    Download download;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray address = url.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_handle->headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);

    if (download.lineTooLong) {
        response.error = QStringLiteral("Max line length exceeded.");
        return response;
    }
    if (rc != CURLE_OK) {
        response.error = errorBuffer[0] ? QString::fromLatin1(errorBuffer)
                                        : QString::fromLatin1(curl_easy_strerror(rc));
        return response;
    }
    response.ok = true;
    response.body = std::move(download.body);
    return response;
}

} // namespace spotmira
