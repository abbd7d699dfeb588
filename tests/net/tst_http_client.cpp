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

        const QList<RecordedRequest> requests = m_server->requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].accept, QStringLiteral("text/html, */*"));
        QCOMPARE(requests[0].userAgent,
                 QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; "
                                "Trident/5.0; MAAU)"));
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
        QTest::newRow("error status") << m_server->url(QStringLiteral("/nothing-here"))
                                      << "The requested URL returned error: 404";
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:1/") << "Failed to connect";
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
        QVERIFY(response.body.isEmpty());
    }

    void longestLineAllowed()
    {
        HttpClient client;
        QCOMPARE(client.get(m_server->url(QStringLiteral("/longline?n=65000"))).body.size(), 65000);
    }

    void proxyVariablesAreIgnored()
    {
        qputenv("http_proxy", "http://127.0.0.1:1");
        qputenv("HTTP_PROXY", "http://127.0.0.1:1");
        HttpClient client;
        const HttpResponse response = client.get(m_server->url(QStringLiteral("/")));
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        QVERIFY2(response.ok, qPrintable(response.error));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
