#include "net/http_client.h"
#include "support/standin_server.h"

#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

class TestHttpClient : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StandinServer> m_server;

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        // The echoed text is what "/" answers. Its leading blank and line end show that the client
        // hands the body over untrimmed.
        m_server = std::make_unique<StandinServer>(
            QStringList{QStringLiteral("--echo"), QStringLiteral(" 203.0.113.7\r\n")});
        QVERIFY(m_server->isRunning());
    }

    void getsTheBodyWithFixedHeadersAndKeepsCookies()
    {
        HttpClient client;
        const HttpResponse first = client.get(m_server->url(QStringLiteral("/")));
        QVERIFY2(first.ok, qPrintable(first.error));
        QCOMPARE(first.body, QByteArray(" 203.0.113.7\r\n"));
        QCOMPARE(first.status, 200L);
        QVERIFY(client.get(m_server->url(QStringLiteral("/redirect"))).ok);

        // Two calls make three requests: "/", "/redirect" and the "/" it leads to. The count holds
        // only if nothing was recorded before.
        const QList<RecordedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].accept, QStringLiteral("text/html, */*"));
        QCOMPARE(requests[0].userAgent,
                 QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
                                "Trident/5.0; MAAU)"));
        // A new client starts without cookies, so the cookie in the third request can only come
        // from the first answer.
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
        // The server already runs here, because Qt Test calls initTestCase before the data
        // functions of the tests.
        QTest::newRow("error status") << m_server->url(QStringLiteral("/nothing-here"))
                                      << "The requested URL returned error: 404";
        // Relies on nothing listening on port 1 of the loopback address.
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/") << "Failed to connect";
        // One character more than longestLineAllowed accepts, so the two tests together fix the
        // limit at 65000.
        QTest::newRow("line too long")
            << m_server->url(QStringLiteral("/longline?n=65001")) << "Max line length exceeded.";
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
        // A failed request hands out no partial content, neither an error page nor the start of a
        // line that is too long.
        QVERIFY(response.body.isEmpty());
    }

    void longestLineAllowed()
    {
        HttpClient client;
        QCOMPARE(client.get(m_server->url(QStringLiteral("/longline?n=65000"))).body.size(), 65000);
    }

    void retryAfterTime_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QDateTime>("until");
        // The expected times are worked out from this moment, so it must equal the one in
        // retryAfterTime().
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 3, 31), Qt::UTC);
        QTest::newRow("seconds") << QByteArray("120") << now.addSecs(120);
        QTest::newRow("seconds with blanks") << QByteArray(" 7 ") << now.addSecs(7);
        QTest::newRow("IMF-fixdate")
            << QByteArray("Tue, 15 Dec 2026 10:08:31 GMT") << now.addSecs(300);
        // 11:08:31 at +0100 is 10:08:31 UTC, which is 300 seconds after 10:03:31.
        QTest::newRow("date with an offset")
            << QByteArray("Tue, 15 Dec 2026 11:08:31 +0100") << now.addSecs(300);
        QTest::newRow("RFC 850 date")
            << QByteArray("Tuesday, 15-Dec-26 10:08:31 GMT") << now.addSecs(300);
        QTest::newRow("asctime date") << QByteArray("Tue Dec 15 10:08:31 2026") << now.addSecs(300);
        // 999999 seconds are more than eleven days, so the result is cut to one day.
        QTest::newRow("a day at most") << QByteArray("999999") << now.addDays(1);
        // The number does not fit into 64 bits, yet it counts as a very long wait and not as
        // unreadable.
        QTest::newRow("many digits") << QByteArray("99999999999999999999999") << now.addDays(1);
        QTest::newRow("far date") << QByteArray("Fri, 01 Jan 2100 00:00:00 GMT") << now.addDays(1);
        // From here on an invalid QDateTime stands for "no time to wait for".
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
        // An empty optional becomes an invalid QDateTime, which is what the rows without a result
        // expect.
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
        QVERIFY(m_server->set(QStringLiteral("status"), QString::number(status)));
        QVERIFY(m_server->set(QStringLiteral("retry-after"), header));
        HttpClient client;
        const HttpResponse response = client.get(m_server->url(QStringLiteral("/olddb")));
        // Put back before the first check, because a failing check leaves the function at once and
        // later tests would still get the error status.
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

    void proxyVariablesAreIgnored()
    {
        // Nothing answers on this port, so a client that used the proxy would fail. Both spellings
        // are set because programs differ in which one they read.
        qputenv("http_proxy", "http://127.0.0.1:1");
        qputenv("HTTP_PROXY", "http://127.0.0.1:1");
        HttpClient client;
        const HttpResponse response = client.get(m_server->url(QStringLiteral("/")));
        // Removed before the check, so that a failure does not leave the variables set for the
        // rest of the process.
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        QVERIFY2(response.ok, qPrintable(response.error));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
