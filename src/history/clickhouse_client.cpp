#include "history/clickhouse_client.h"

#include "acquisition/wspr_live.h"
#include "net/curl_transfer.h"

#include <QUrl>

#include <curl/curl.h>

namespace spotmira {

namespace {

struct Transfer {
    QByteArray body;
    bool tooLarge = false;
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

} // namespace

QString ClickHouseClient::addressFailure(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QStringLiteral("no ClickHouse address is given");
    // The address is never repeated in a message: it may be all a user typed of a secret.
    const QString base =
        QStringLiteral("give the server's base address alone: scheme, host, port and path");
    if (text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')))
        return QStringLiteral("the ClickHouse address may not carry query parameters of its "
                              "own; ") +
               base;
    const QUrl url(text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text,
                   QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("the ClickHouse address is not a valid address; ") + base;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QStringLiteral("the ClickHouse address must begin with http:// or https://");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the ClickHouse address may not hold a user or password; type "
                              "them in their own fields");
    if (url.host().isEmpty())
        return QStringLiteral("the ClickHouse address names no server; ") + base;
    return {};
}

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
    // Checked here, where every statement leaves: a stored address cannot add a statement of
    // its own to the one sent.
    if (const QString failure = addressFailure(m_address); !failure.isEmpty()) {
        answer.error = failure;
        return answer;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        answer.error = QStringLiteral("no HTTP transfer could be set up");
        return answer;
    }
    // The same address rules as the wspr.live source: the query as the "query" parameter,
    // HTTPS unless the address names its scheme.
    const QByteArray url = WsprLive::address(m_address.trimmed(), query).toUtf8();
    const QByteArray user = m_login.user.toUtf8();
    const QByteArray password = m_login.password.toUtf8();
    Transfer transfer;
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    if (!m_login.user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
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
