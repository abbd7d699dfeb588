#include "history/clickhouse_client.h"

#include "acquisition/wspr_live.h"
#include "net/curl_transfer.h"

#include <curl/curl.h>

namespace spotmira {

namespace {

struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    const std::atomic_bool *cancelled = nullptr;
};

size_t collect(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (transfer->body.size() + qint64(bytes) > ClickHouseClient::MaxAnswerBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, qsizetype(bytes));
    return bytes;
}

int progress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *transfer = static_cast<const Transfer *>(user);
    return transfer->cancelled && transfer->cancelled->load() ? 1 : 0;
}

} // namespace

ClickHouseAnswer ClickHouseClient::read(const QString &query,
                                        const std::atomic_bool *cancelled) const
{
    return exchange(query, nullptr, cancelled);
}

ClickHouseAnswer ClickHouseClient::write(const QString &statement, const QByteArray &data,
                                         const std::atomic_bool *cancelled) const
{
    return exchange(statement, &data, cancelled);
}

ClickHouseAnswer ClickHouseClient::exchange(const QString &query, const QByteArray *data,
                                            const std::atomic_bool *cancelled) const
{
    ClickHouseAnswer answer;
    CURL *curl = curl_easy_init();
    if (!curl) {
        answer.error = QStringLiteral("no HTTP transfer could be set up");
        return answer;
    }
    // The same address rules as the wspr.live source: the query as the "query" parameter,
    // HTTPS unless the address names its scheme.
    const QByteArray url = WsprLive::address(m_address, query).toUtf8();
    Transfer transfer;
    transfer.cancelled = cancelled;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (data) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data->constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(data->size()));
    }
    // Polled a tenth of a second apart, so that a cancel ends even an exchange with a server
    // that never answers at once (the progress callback alone runs once a second then).
    const CURLcode code = performCancellable(curl, cancelled);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        if (transfer.tooLarge)
            answer.error = QStringLiteral("the server's answer is over %1 MB")
                               .arg(MaxAnswerBytes / (1024 * 1024));
        else if (cancelled && cancelled->load())
            answer.error = QStringLiteral("cancelled");
        else
            answer.error = QString::fromUtf8(message[0] ? message : curl_easy_strerror(code));
        return answer;
    }
    if (status != 200) {
        const QByteArray first = transfer.body.left(transfer.body.indexOf('\n')).left(300);
        answer.error = QStringLiteral("the server answered %1: %2")
                           .arg(status)
                           .arg(QString::fromUtf8(first).trimmed());
        return answer;
    }
    answer.ok = true;
    answer.body = std::move(transfer.body);
    return answer;
}

} // namespace spotmira
