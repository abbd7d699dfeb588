/*
 * Drives the HTTP client against local servers and compares what the client returns with what the
 * servers recorded. One long-lived server, started before the first test, answers the plain
 * fetches, and its settings and request record are shared, so tests that change them put them
 * back. The posting and streaming tests start a server of their own for each data row, which keeps
 * their request counts and answers apart. Parsing of retry times is checked without a request,
 * against a fixed moment passed in as the current time.
 */
#include "net/http_client.h"
#include "support/hostile_server.h"
#include "support/standin_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

// Qt Test runs initTestCase first, then the test slots in declaration order, calling the matching
// _data slot before each data-driven one. A failing QVERIFY or QCOMPARE returns from its slot at
// once, so statements after it, including any that restore shared state, are then not run.
class TestHttpClient : public QObject {
    Q_OBJECT
private:
    // Set by initTestCase and used even by the _data slots that build addresses, so it must be
    // running before any of them is called.
    std::unique_ptr<StandinServer> m_server;

private slots:
    void initTestCase()
    {
        // Done once for the process, before the first client is made.
        HttpClient::initialiseLibrary();
        // The echoed text has a leading blank and a line end, so comparing the body byte for byte
        // shows that the client trims nothing.
        m_server = std::make_unique<StandinServer>(
            QStringList{QStringLiteral("--echo"), QStringLiteral(" 203.0.113.7\r\n")});
        QVERIFY(m_server->isRunning());
    }

    void getsTheBodyWithFixedHeadersAndKeepsCookies()
    {
        // Both fetches must use this one client: the cookie from the first answer can only reach
        // the later requests if the client keeps it between calls.
        HttpClient client;
        const HttpResponse first = client.get(m_server->url(QStringLiteral("/")));
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.body, QByteArray(" 203.0.113.7\r\n"));
        // The status is a long, and QCOMPARE wants both sides of the same type, hence the suffix.
        QCOMPARE(first.status, 200L);
        QVERIFY(client.get(m_server->url(QStringLiteral("/redirect"))).ok);

        const QList<RecordedRequest> requests = m_server->requests();
        // Two calls make three requests: "/" once, then "/redirect" and the "/" it leads to.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].accept, QStringLiteral("text/html, */*"));
        QCOMPARE(requests[0].userAgent,
                 QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
                                "Trident/5.0; MAAU)"));
        // A new client starts without cookies.
        QCOMPARE(requests[0].cookie, QString());
        // The redirect was followed to "/", carrying the cookie set by the first answer.
        QCOMPARE(requests[1].path, QStringLiteral("/redirect"));
        QCOMPARE(requests[2].path, QStringLiteral("/"));
        QCOMPARE(requests[2].cookie, QStringLiteral("session=standin"));
        m_server->clearRequests();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        // The error column holds only a part of the message, since failures() looks for it with
        // contains().
        QTest::newRow("error status") << m_server->url(QStringLiteral("/nothing-here"))
                                      << "The requested URL returned error: 404";
        // Port 1 on the loopback address is expected to have no listener, so the connection is
        // refused without leaving the machine.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/") << "Failed to connect";
        // One byte above the longest line accepted; longestLineAllowed() fetches the 65000 on the
        // other side of the limit.
        QTest::newRow("line too long")
            << m_server->url(QStringLiteral("/longline?n=65001")) << "Max line length exceeded.";
        // A local file must not be readable through the client, even where the path exists.
        QTest::newRow("not http") << QStringLiteral("file:///etc/passwd") << "Protocol";
    }

    void failures()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        HttpClient client;
        const HttpResponse response = client.get(url);
        QVERIFY(!response.ok);
        QVERIFY2(response.error.contains(error), qPrintable(response.error));
        QVERIFY(response.body.isEmpty());
    }

    void longestLineAllowed()
    {
        // The size also proves success, because a failed get leaves the body empty, as failures()
        // checks.
        HttpClient client;
        QCOMPARE(client.get(m_server->url(QStringLiteral("/longline?n=65000"))).body.size(), 65000);
    }

    void retryAfterTime_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QDateTime>("until");
        // Must be the same moment as in retryAfterTime(), because the expected times are counted
        // from it. The dates below that read 10:08:31 GMT are 300 seconds after 10:03:31.
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 3, 31), Qt::UTC);
        QTest::newRow("seconds") << QByteArray("120") << now.addSecs(120);
        QTest::newRow("seconds with blanks") << QByteArray(" 7 ") << now.addSecs(7);
        QTest::newRow("IMF-fixdate")
            << QByteArray("Tue, 15 Dec 2026 10:08:31 GMT") << now.addSecs(300);
        // 11:08:31 at one hour ahead of UTC is 10:08:31 UTC, so the offset has to be subtracted.
        QTest::newRow("date with an offset")
            << QByteArray("Tue, 15 Dec 2026 11:08:31 +0100") << now.addSecs(300);
        QTest::newRow("RFC 850 date")
            << QByteArray("Tuesday, 15-Dec-26 10:08:31 GMT") << now.addSecs(300);
        // This form names no zone and is taken as UTC.
        QTest::newRow("asctime date") << QByteArray("Tue Dec 15 10:08:31 2026") << now.addSecs(300);
        // 999999 seconds are more than eleven days, and the result is cut to one day.
        QTest::newRow("a day at most") << QByteArray("999999") << now.addDays(1);
        // Too large for a 64-bit integer, yet still a valid number of seconds: it is cut to a day
        // like the row above, not rejected.
        QTest::newRow("many digits") << QByteArray("99999999999999999999999") << now.addDays(1);
        QTest::newRow("far date") << QByteArray("Fri, 01 Jan 2100 00:00:00 GMT") << now.addDays(1);
        // An invalid QDateTime in this column means that no time is expected. That covers a wait
        // of zero and a date already past as well as text that cannot be read.
        QTest::newRow("zero") << QByteArray("0") << QDateTime();
        QTest::newRow("past date") << QByteArray("Tue, 15 Dec 2026 10:00:00 GMT") << QDateTime();
        QTest::newRow("negative") << QByteArray("-5") << QDateTime();
        QTest::newRow("fraction") << QByteArray("1.5") << QDateTime();
        QTest::newRow("words") << QByteArray("later") << QDateTime();
        QTest::newRow("empty") << QByteArray() << QDateTime();
    }

    void retryAfterTime()
    {
        QFETCH(QByteArray, value);
        QFETCH(QDateTime, until);
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 3, 31), Qt::UTC);
        const auto time = HttpClient::retryAfterTime(value, now);
        QCOMPARE(time.value_or(QDateTime()), until);
        // The local form of the same moment gives the same time.
        QCOMPARE(HttpClient::retryAfterTime(value, now.toLocalTime()).value_or(QDateTime()), until);
    }

    // The header is kept from the answer that fails the request, and only from the last
    // answer after a redirect.
    void retryAfterHeaderIsKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("header");
        QTest::newRow("429, seconds") << 429 << QStringLiteral("120");
        QTest::newRow("503, date") << 503 << QStringLiteral("Tue, 15 Dec 2026 10:08:31 GMT");
        QTest::newRow("429 without one") << 429 << QString();
    }

    void retryAfterHeaderIsKept()
    {
        QFETCH(int, status);
        QFETCH(QString, header);
        // These settings live in the shared server and outlast this call, so each row sets both
        // anew.
        QVERIFY(m_server->set(QStringLiteral("status"), QString::number(status)));
        QVERIFY(m_server->set(QStringLiteral("retry-after"), header));
        HttpClient client;
        const HttpResponse response = client.get(m_server->url(QStringLiteral("/olddb")));
        // Put back before the response is checked, since a failing check would leave the slot and
        // later tests would meet the error status. The retry-after setting stays until the good
        // answer below has been checked.
        QVERIFY(m_server->set(QStringLiteral("status"), QStringLiteral("200")));
        QVERIFY(!response.ok);
        QCOMPARE(response.status, long(status));
        QCOMPARE(response.retryAfter, header.toLatin1());
        QCOMPARE(response.error,
                 QStringLiteral("The requested URL returned error: %1").arg(status));
        // A good answer has none.
        QCOMPARE(client.get(m_server->url(QStringLiteral("/"))).retryAfter, QByteArray());
        m_server->set(QStringLiteral("retry-after"), QString());
        m_server->clearRequests();
    }

    // What a push channel sends arrives as sent: the method, the body's bytes, its content
    // type, header lines of its own and the authentication.
    void postArrivesAsSent_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("authorization");
        // Holds characters with a meaning in addresses and forms, and a colon. Basic
        // authentication splits the decoded pair at its first colon, so a colon in the password is
        // allowed while one in the user name would not be.
        const QString password = QStringLiteral("p&w d:?x");
        QTest::newRow("JSON, basic authentication")
            << QByteArray("{\"title\":\"Opening on 6 m\",\"text\":\"Q1ABC \xc3\xa9\"}")
            << QByteArray("application/json") << "reader" << password << ""
            << QStringLiteral("Basic ") +
                   QString::fromLatin1((QStringLiteral("reader:") + password).toUtf8().toBase64());
        QTest::newRow("form, bearer token")
            << QByteArray("title=Opening&text=Q1ABC%20on%206%20m&priority=5")
            << QByteArray("application/x-www-form-urlencoded") << ""
            << ""
            << "tk_8f3a.b-9"
            << "Bearer tk_8f3a.b-9";
        QTest::newRow("no authentication")
            << QByteArray("line one\nline two\n") << QByteArray("text/plain; charset=utf-8") << ""
            << ""
            << ""
            << "";
    }

    void postArrivesAsSent()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, token);
        QFETCH(QString, authorization);
        // A fresh server for each row, so that exactly one recorded request is expected below.
        HostileServer server({QStringLiteral("--text"), QStringLiteral("{\"id\":7}")});
        QVERIFY(server.isRunning());
        HttpRequest request;
        request.url = server.address() + QStringLiteral("message?topic=spotmira");
        request.method = HttpRequest::Method::Post;
        request.body = body;
        request.contentType = contentType;
        request.headers = {"X-Title: Spotmira alert", "Priority: high"};
        request.user = user;
        request.password = password;
        request.bearerToken = token;
        HttpClient client;
        const HttpResponse response = client.send(request);
        QVERIFY2(response.ok, qPrintable(response.error));
        QCOMPARE(response.status, 200L);
        QCOMPARE(response.body, QByteArray("{\"id\":7}"));

        const QList<QJsonObject> asked = server.requests();
        QCOMPARE(asked.size(), 1);
        const QJsonObject sent = asked.first();
        QCOMPARE(sent.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(sent.value(QStringLiteral("target")).toString(),
                 QStringLiteral("/message?topic=spotmira"));
        // The server reports the body with one character per byte, so toLatin1() gives the
        // original bytes back: the two bytes c3 a9 return as two bytes, not as one letter.
        QCOMPARE(sent.value(QStringLiteral("body")).toString().toLatin1(), body);
        QCOMPARE(sent.value(QStringLiteral("authorization")).toString(), authorization);
        // Header names are case-insensitive in HTTP, so they are lower-cased before the lookups.
        // Each recorded line is a pair of name and value.
        QMap<QString, QString> headers;
        for (const QJsonValue &line : sent.value(QStringLiteral("headers")).toArray())
            headers.insert(line[0].toString().toLower(), line[1].toString());
        QCOMPARE(headers.value(QStringLiteral("content-type")), QString::fromLatin1(contentType));
        QCOMPARE(headers.value(QStringLiteral("content-length")), QString::number(body.size()));
        QCOMPARE(headers.value(QStringLiteral("x-title")), QStringLiteral("Spotmira alert"));
        QCOMPARE(headers.value(QStringLiteral("priority")), QStringLiteral("high"));
        // Neither secret travels in the address.
        if (!password.isEmpty())
            QVERIFY(
                !sent.value(QStringLiteral("target")).toString().contains(QLatin1String("p%26w")));
    }

    // A streamed answer comes to the sink in pieces, not into the response; an error
    // status's body stays in the response for its text; the bounds count the streamed bytes.
    void streamedAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("maxBytes");
        // The number of the piece at which the sink says stop. Pieces are counted from 1, so -1 is
        // never reached.
        QTest::addColumn<int>("refuseAfter");
        QTest::addColumn<bool>("streamed");
        QTest::addColumn<QString>("error");
        QTest::newRow("whole answer") << 200 << qint64(0) << -1 << true << "";
        // Unlike get(), which turns a 404 or 429 into an error, send() gives this 500 back with ok
        // true and an empty error. The caller has to look at the status.
        QTest::newRow("error status") << 500 << qint64(0) << -1 << false << "";
        QTest::newRow("past the bound")
            << 200 << qint64(1024 * 1024) << -1 << true << "Answer larger than 1 MB";
        QTest::newRow("sink refuses") << 200 << qint64(0) << 1 << true << "Request cancelled";
    }

    void streamedAnswer()
    {
        QFETCH(int, status);
        QFETCH(qint64, maxBytes);
        QFETCH(int, refuseAfter);
        QFETCH(bool, streamed);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("answer.tsv"));
        // 21 bytes a line, so 3150000 bytes in all: well above the bound of 1048576 in one row,
        // and large enough to arrive in several pieces.
        const QByteArray answer = QByteArray("1781517600\tQ1ABC\t-21\n").repeated(150000);
        {
            // The inner block closes the file, which writes out its buffer, before the server is
            // pointed at it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(answer) == answer.size());
        }
        HostileServer server(
            {QStringLiteral("--status"), QString::number(status), QStringLiteral("--file"), file});
        QVERIFY(server.isRunning());
        HttpRequest request;
        request.url = server.address();
        request.maxBytes = maxBytes;
        QByteArray received;
        int pieces = 0;
        // The view does not own its bytes, so they are copied here. Returning false cancels the
        // request: with refuseAfter 1 the first piece is still appended, then the transfer ends.
        // The captured locals must outlive send().
        request.sink = [&](QByteArrayView piece) {
            received.append(piece);
            return ++pieces != refuseAfter;
        };
        HttpClient client;
        const HttpResponse response = client.send(request);
        QCOMPARE(response.status, long(status));
        QCOMPARE(response.error, error);
        QCOMPARE(response.ok, error.isEmpty());
        if (!streamed) {
            QCOMPARE(pieces, 0);
            QCOMPARE(response.body, answer);
        } else if (error.isEmpty()) {
            // More than one call shows that the answer was passed on while arriving, not collected
            // first.
            QVERIFY(pieces > 1);
            QCOMPARE(received, answer);
            QVERIFY(response.body.isEmpty());
        } else {
            // What came before the stop must be an unbroken beginning of the answer, with nothing
            // lost or reordered.
            QVERIFY(received.size() < answer.size() && answer.startsWith(received));
            QVERIFY(response.body.isEmpty());
        }
    }

    void proxyVariablesAreIgnored()
    {
        // Both spellings name a proxy on a port where nothing is expected to listen, so a client
        // that honoured either would fail to fetch. They are set before the client is made, in
        // case they are read at that point.
        qputenv("http_proxy", "http://127.0.0.1:1");
        qputenv("HTTP_PROXY", "http://127.0.0.1:1");
        HttpClient client;
        const HttpResponse response = client.get(m_server->url(QStringLiteral("/")));
        // Removed before the check, because a failing QVERIFY2 would return and leave them set for
        // the rest of the process.
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        QVERIFY2(response.ok, qPrintable(response.error));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
