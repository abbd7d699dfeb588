/*
 * Sends one SQL statement per call to a ClickHouse server over HTTP and turns the outcome into a
 * ClickHouseAnswer. The three public calls differ only in what they pass on to exchange: no data,
 * a block of data, or a source that makes the data as it goes out. exchange checks the address,
 * fills the request with the login, limits and cancel flag, sends it, and sorts the result into a
 * body or an error text. Failures travel in the answer, and the body is set only when ok is true.
 */
#include "history/clickhouse_client.h"

#include "acquisition/wspr_live.h"
#include "net/http_client.h"

#include <QUrl>

namespace spotmira {

ClickHouseClient::ClickHouseClient(const QString &address, const ClickHouseLogin &login)
    : m_address(address), m_login(login), m_http(std::make_shared<HttpClient>())
{
}

QString ClickHouseClient::addressFailure(const QString &address)
{
    // Trimmed here and again in exchange, so blanks around a stored address neither fail the check
    // nor reach the request.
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
    // Without the prefix, "host:8123" would be read as a scheme named host; with it, the same text
    // is a host and a port. The scheme test below is for addresses that bring their own, such as
    // ftp.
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
    return exchange(query, nullptr, nullptr, cancelled);
}

ClickHouseAnswer ClickHouseClient::write(const QString &statement, const QByteArray &data,
                                         const std::atomic_bool *cancelled) const
{
    // A pointer to an empty array is still not null, so a statement without data, such as a
    // CREATE, goes out as POST too.
    return exchange(statement, &data, nullptr, cancelled);
}

ClickHouseAnswer ClickHouseClient::writeStreamed(const QString &statement, const Source &source,
                                                 const std::atomic_bool *cancelled) const
{
    return exchange(statement, nullptr, &source, cancelled);
}

ClickHouseAnswer ClickHouseClient::exchange(const QString &query, const QByteArray *data,
                                            const Source *source,
                                            const std::atomic_bool *cancelled) const
{
    ClickHouseAnswer answer;
    // Checked here, where every statement leaves: a stored address cannot add a statement of
    // its own to the one sent.
    if (const QString failure = addressFailure(m_address); !failure.isEmpty()) {
        answer.error = failure;
        return answer;
    }
    // The same address rules as the wspr.live source: the query as the "query" parameter,
    // HTTPS unless the address names its scheme.
    HttpRequest request;
    request.url = WsprLive::address(m_address.trimmed(), query);
    // The callers above set at most one of data and source; with neither, the request keeps the
    // method it starts with and gets no body.
    if (data) {
        request.method = HttpRequest::Method::Post;
        request.body = *data;
    } else if (source) {
        request.method = HttpRequest::Method::Post;
        request.source = *source;
    }
    request.user = m_login.user;
    request.password = m_login.password;
    request.connectTimeoutSeconds = ConnectTimeoutSeconds;
    request.totalTimeoutSeconds = TotalTimeoutSeconds;
    request.maxBytes = MaxAnswerBytes;
    request.cancelled = cancelled;
    request.compressed = true;
    const HttpResponse response = m_http->send(request);

    // ok tells whether the exchange itself went through; an answer with an HTTP error status
    // passes this test and is handled below.
    if (!response.ok) {
        if (response.failure == HttpFailure::TooLarge)
            answer.error = QStringLiteral("the server's answer is over %1 MB")
                               .arg(MaxAnswerBytes / (1024 * 1024));
        else if (response.failure == HttpFailure::Cancelled)
            answer.error = QStringLiteral("cancelled");
        else
            answer.error = response.error;
        return answer;
    }
    if (response.status != 200) {
        // At most 300 bytes of the server's text go into the message, and the whole message passes
        // through request.redacted before it is kept.
        const QByteArray first = response.body.left(response.body.indexOf('\n')).left(300);
        answer.error = request.redacted(QStringLiteral("the server answered %1: %2")
                                            .arg(response.status)
                                            .arg(QString::fromUtf8(first).trimmed()));
        return answer;
    }
    answer.ok = true;
    answer.body = response.body;
    return answer;
}

} // namespace spotmira
