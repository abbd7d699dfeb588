// A ClickHouse server's exchanges go through the program's one HTTP client: its size bound
// and cancel end a query as they end a WSPRnet page, no proxy of the environment is used,
// and the login never shows in a failure's text. Against a recording server on 127.0.0.1.
#include "history/clickhouse_client.h"
#include "net/http_client.h"
#include "support/hostile_server.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

struct Outcome {
    bool ok = false;
    QString error;
};

using Exchange = std::function<Outcome(const QString &address, const std::atomic_bool *cancel)>;

// A page as the WSPRnet source asks for it, with the source's 64 MB bound.
Outcome page(const QString &address, const std::atomic_bool *cancel)
{
    HttpClient client;
    const HttpResponse response = client.get(address, {64LL * 1024 * 1024, cancel});
    return {response.ok, response.error};
}

Outcome query(const QString &address, const std::atomic_bool *cancel)
{
    const ClickHouseAnswer answer =
        ClickHouseClient(address).read(QStringLiteral("SELECT * FROM wspr.rx"), cancel);
    return {answer.ok, answer.error};
}

// The proxy variables libcurl reads, with the values they had.
const QList<QByteArray> ProxyVariables = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                          "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

} // namespace

Q_DECLARE_METATYPE(Exchange)

class ClickHouseTransferTest : public QObject {
    Q_OBJECT
private:
    static void exchanges()
    {
        QTest::addColumn<Exchange>("exchange");
        QTest::addColumn<QString>("tooLarge");
        QTest::addColumn<QString>("cancelled");
        QTest::newRow("WSPRnet page") << Exchange(page) << "Answer larger than 64 MB"
                                      << "Request cancelled";
        QTest::newRow("ClickHouse query") << Exchange(query) << "the server's answer is over 64 MB"
                                          << "cancelled";
    }

private slots:
    void initTestCase() { HttpClient::initialiseLibrary(); }

    // An answer past the bound ends the transfer there: the server cannot send it whole.
    void sizeBoundEndsTheTransfer_data() { exchanges(); }
    void sizeBoundEndsTheTransfer()
    {
        QFETCH(Exchange, exchange);
        QFETCH(QString, tooLarge);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("answer.tsv"));
        {
            QFile answer(file);
            QVERIFY(answer.open(QIODevice::WriteOnly));
            const QByteArray rows = QByteArray(99, 'x').append('\n').repeated(10000);
            // 80 MB: well past the bound and what sockets hold between the two ends.
            for (int i = 0; i < 80; ++i)
                QVERIFY(answer.write(rows) == rows.size());
        }
        HostileServer server({QStringLiteral("--file"), file});
        QVERIFY(server.isRunning());
        const Outcome outcome = exchange(server.address(), nullptr);
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, tooLarge);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(server.answersSent().isEmpty());
    }

    // A cancel set while the server holds its answer ends the exchange at once.
    void cancelEndsAHeldAnswer_data() { exchanges(); }
    void cancelEndsAHeldAnswer()
    {
        QFETCH(Exchange, exchange);
        QFETCH(QString, cancelled);
        HostileServer server({QStringLiteral("--hold"), QStringLiteral("120")});
        QVERIFY(server.isRunning());
        std::atomic_bool cancel{false};
        std::atomic_bool done{false};
        Outcome outcome;
        std::thread asking([&] {
            outcome = exchange(server.address(), &cancel);
            done = true;
        });
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(!done);
        cancel = true;
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        asking.join();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, cancelled);
    }

    // Proxy variables naming a dead proxy change nothing: the server itself is asked.
    void noProxyFromTheEnvironment_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void noProxyFromTheEnvironment()
    {
        QFETCH(bool, write);
        HostileServer server({QStringLiteral("--text"), QStringLiteral("1\n")});
        QVERIFY(server.isRunning());
        QList<std::pair<QByteArray, std::optional<QByteArray>>> saved;
        for (const QByteArray &name : ProxyVariables) {
            saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                    ? std::optional(qgetenv(name.constData()))
                                    : std::nullopt});
            if (name.endsWith("proxy") && !name.startsWith("no") && !name.startsWith("NO"))
                qputenv(name.constData(), "http://127.0.0.1:1");
            else
                qunsetenv(name.constData());
        }
        const ClickHouseClient client(server.address(),
                                      {QStringLiteral("reader"), QStringLiteral("secret")});
        const ClickHouseAnswer answer =
            write ? client.write(QStringLiteral("INSERT INTO wspr.rx FORMAT TabSeparated"),
                                 QByteArray("1\tQ1ABC\n"))
                  : client.read(QStringLiteral("SELECT 1"));
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
        QVERIFY2(answer.ok, qPrintable(answer.error));
        QCOMPARE(answer.body, QByteArray("1\n"));
        const QList<QJsonObject> asked = server.requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().value(QStringLiteral("method")).toString(),
                 write ? QStringLiteral("POST") : QStringLiteral("GET"));
    }

    // A server that repeats the login in its error (as a hostile one may) does not bring
    // it into the failure's text, where the log and the window would show it.
    void loginNeverInTheFailure()
    {
        const QString password = QStringLiteral("p&w d:?x");
        const QString basic =
            QString::fromLatin1((QStringLiteral("reader:") + password).toUtf8().toBase64());
        HostileServer server(
            {QStringLiteral("--status"), QStringLiteral("403"), QStringLiteral("--text"),
             QStringLiteral("Code: 516. Wrong password %1 (Basic %2)\n").arg(password, basic)});
        QVERIFY(server.isRunning());
        const ClickHouseAnswer answer =
            ClickHouseClient(server.address(), {QStringLiteral("reader"), password})
                .read(QStringLiteral("SELECT 1"));
        QVERIFY(!answer.ok);
        QVERIFY2(answer.error.startsWith(QLatin1String("the server answered 403: Code: 516.")),
                 qPrintable(answer.error));
        QVERIFY2(!answer.error.contains(password) && !answer.error.contains(basic),
                 qPrintable(answer.error));
    }
};

QTEST_GUILESS_MAIN(ClickHouseTransferTest)
#include "tst_clickhouse_transfer.moc"
