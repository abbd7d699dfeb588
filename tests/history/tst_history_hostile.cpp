// Hostile addresses and answers meet the history's ClickHouse side: an address is a base
// address (its own query parameters are refused before anything is sent), the login has
// fields of its own and goes as HTTP basic authentication, and a server's numbers are read
// within their columns' ranges. Against a recording server on 127.0.0.1 and a real
// clickhouse-server.
#include "history/clickhouse_client.h"
#include "history/clickhouse_history.h"
#include "history/history_controller.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "history_view/history_panel.h"
#include "history_view/history_window.h"
#include "support/clean_settings.h"
#include "support/clickhouse_server.h"
#include "support/find_control.h"
#include "support/hostile_server.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// Types `text` into a line edit and leaves it, as a user does.
void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    QMetaObject::invokeMethod(field, "editingFinished");
}

const QString Drop = QStringLiteral("DROP%20TABLE%20wspr.rx");

} // namespace

class HistoryHostileTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        clearStoredSettings();
    }

    void addressIsABaseAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("refusal");
        const QString query = QStringLiteral("may not carry query parameters");
        QTest::newRow("plain") << "http://127.0.0.1:8123/"
                               << "";
        QTest::newRow("with path") << "https://db.example.net:8443/clickhouse"
                                   << "";
        QTest::newRow("no scheme") << "db.example.net:8123"
                                   << "";
        QTest::newRow("own query") << "http://127.0.0.1:8123/?query=" + Drop << query;
        QTest::newRow("appended query")
            << "http://127.0.0.1:8123/?database=wspr&query=" + Drop << query;
        QTest::newRow("bare question mark") << "http://127.0.0.1:8123/?" << query;
        QTest::newRow("fragment") << "http://127.0.0.1:8123/#x" << query;
        QTest::newRow("user and password") << "http://default:secret@127.0.0.1:8123/"
                                           << "may not hold a user or password";
        QTest::newRow("user alone") << "http://default@127.0.0.1:8123/"
                                    << "may not hold a user or password";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/"
                                      << "must begin with http";
        QTest::newRow("no host") << "http:///path"
                                 << "names no server";
    }

    void addressIsABaseAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, refusal);
        const QString failure = ClickHouseClient::addressFailure(address);
        if (refusal.isEmpty())
            QCOMPARE(failure, QString());
        else
            QVERIFY2(failure.contains(refusal), qPrintable(failure));
        // A refusal never repeats what was typed: it may hold a password.
        QVERIFY(!failure.contains(QLatin1String("secret")));
    }

    // An address with its own "query" parameter reaches no server: neither a read, nor the
    // export's statements.
    void refusedAddressSendsNothing()
    {
        HostileServer server;
        QVERIFY(server.isRunning());
        const ClickHouseClient client(server.address() + QStringLiteral("?database=x&query=") +
                                      Drop);
        const ClickHouseAnswer read = client.read(QStringLiteral("SELECT 1"));
        QVERIFY(!read.ok);
        QVERIFY2(read.error.contains(QLatin1String("query parameters")), qPrintable(read.error));

        QTemporaryDir folder;
        HistoryStore store;
        QCOMPARE(store.open(folder.filePath(HistoryStore::fileName())), QString());
        QCOMPARE(store.store(fixtureSpots(20)).added, 20);
        const ClickHouseHistory::Exported exported =
            ClickHouseHistory::exportStore(store, client, QDateTime::currentSecsSinceEpoch());
        QVERIFY(exported.failure.contains(QLatin1String("query parameters")));
        QCOMPARE(exported.sent, 0);
        QVERIFY(server.requests().isEmpty());
    }

    // The History window refuses such an address when it is typed and when it is exported
    // to: the real server's table stays.
    void historyWindowKeepsTheTable()
    {
        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        ClickHouseServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.log()));
        QVERIFY(server.fill(
            {{FixtureStart, 14, QStringLiteral("R1"), QStringLiteral("FN42"),
              QStringLiteral("Q1ABC"), QStringLiteral("JO01"), 5000, 14097100, 37, -10, 0}}));
        QTemporaryDir folder;
        QWidget main;
        QTableView grid(&main);
        HistoryPanel panel(1, folder.path(), QString(), &grid, &main);
        panel.controller()->setRetentionDays(3650);
        QSignalSpy stored(panel.controller(), &HistoryController::stored);
        panel.controller()->storeFetch(fetchOf(fixtureSpots(30)), SpotSource::Wsprnet);
        QTRY_COMPARE(stored.size(), 1);
        panel.open(QStringLiteral("q1abc"));
        HistoryWindow *window = panel.window();

        auto *address = control<QLineEdit>(*window, "HistoryAddress");
        type(address, server.address() + QStringLiteral("?database=default&query=") + Drop);
        QVERIFY2(window->statusText().startsWith(QLatin1String("Not used: ")),
                 qPrintable(window->statusText()));
        QCOMPARE(panel.controller()->serverAddress(), QString());
        QVERIFY(!QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
                     .contains(QStringLiteral("WSPRHistoryAddress1")));
        control<QPushButton>(*window, "HistoryExport")->click();
        QVERIFY2(window->statusText().startsWith(QLatin1String("Not exported: ")),
                 qPrintable(window->statusText()));
        // A stored hostile value, as another copy or an editor may leave it, is refused
        // where the statement leaves.
        panel.controller()->setServer(address->text(), {});
        QSignalSpy exported(panel.controller(), &HistoryController::exportFinished);
        panel.controller()->exportTo(address->text());
        QTRY_COMPARE(exported.size(), 1);
        QVERIFY(exported.first().at(0).toString().contains(QLatin1String("query parameters")));

        const HttpResponse count = server.run(QStringLiteral("SELECT count() FROM wspr.rx"));
        QVERIFY2(count.ok, qPrintable(count.error));
        QCOMPARE(count.body.trimmed(), QByteArray("1"));
    }

    // The login goes as HTTP basic authentication, never in the address; the real server
    // takes it, and refuses a wrong password without the password in its reason.
    void loginHasItsOwnFields()
    {
        HostileServer recorder(QStringList{QStringLiteral("--text"), QStringLiteral("1\n")});
        QVERIFY(recorder.isRunning());
        const QString password = QStringLiteral("p&w d:?x");
        QVERIFY(ClickHouseClient(recorder.address(), {QStringLiteral("reader"), password})
                    .read(QStringLiteral("SELECT 1"))
                    .ok);
        const QList<QJsonObject> asked = recorder.requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(
            asked.first().value(QStringLiteral("authorization")).toString(),
            QStringLiteral("Basic ") +
                QString::fromLatin1((QStringLiteral("reader:") + password).toUtf8().toBase64()));
        const QString target = asked.first().value(QStringLiteral("target")).toString();
        QVERIFY(!target.contains(QLatin1String("reader")) &&
                !target.contains(QLatin1String("p%26w")));

        if (!ClickHouseServer::isInstalled())
            QSKIP("clickhouse-server is not installed (scripts/install-deps.sh installs it)");
        ClickHouseServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.log()));
        QVERIFY(server.fill({{QDateTime::currentSecsSinceEpoch() - 3600, 14, QStringLiteral("R1"),
                              QStringLiteral("FN42"), QStringLiteral("Q1ABC"),
                              QStringLiteral("JO01"), 5000, 14097100, 37, -10, 0}}));
        const QString user = QLatin1String(ClickHouseServer::PasswordUser);
        const ClickHouseAnswer right =
            ClickHouseClient(server.address(), {user, QLatin1String(ClickHouseServer::Password)})
                .read(QStringLiteral("SELECT 1"));
        QVERIFY2(right.ok, qPrintable(right.error));
        QCOMPARE(right.body.trimmed(), QByteArray("1"));
        const ClickHouseAnswer wrong =
            ClickHouseClient(server.address(), {user, password}).read(QStringLiteral("SELECT 1"));
        QVERIFY(!wrong.ok);
        QVERIFY(!wrong.error.isEmpty() && !wrong.error.contains(password));

        // Typed into the History window: kept for the copy and used by its charts.
        QTemporaryDir folder;
        QWidget main;
        QTableView grid(&main);
        HistoryPanel panel(1, folder.path(), QString(), &grid, &main);
        panel.open(QStringLiteral("q1abc"));
        HistoryWindow *window = panel.window();
        control<QLineEdit>(*window, "HistoryUser")->setText(user);
        type(control<QLineEdit>(*window, "HistoryPassword"),
             QLatin1String(ClickHouseServer::Password));
        type(control<QLineEdit>(*window, "HistoryAddress"), server.address());
        QCOMPARE(panel.controller()->serverAddress(), server.address());
        QCOMPARE(panel.controller()->serverLogin().user, user);
        QCOMPARE(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Harnok"))
                     .value(QStringLiteral("WSPRHistoryUser1"))
                     .toString(),
                 user);
        QSignalSpy shown(window, &HistoryWindow::chartsShown);
        control<QComboBox>(*window, "HistorySource")->setCurrentIndex(HistoryWindow::ClickHouse);
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(window->statusText(), QStringLiteral("1 spots from ") + server.address());
        QVERIFY(!window->statusText().contains(QLatin1String(ClickHouseServer::Password)));
    }

    // Counts past any history (whose sum would overflow) and values past their columns'
    // types are never taken: such rows are dropped and counted, or the answer is refused
    // with its reason; no negative or huge count reaches the charts.
    void hugeServerNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("hourRows");
        QTest::addColumn<QString>("figureRows");
        QTest::addColumn<QString>("pointRows");
        const QString hour = QString::number(FixtureStart);
        QTest::newRow("counts summing past 2^63")
            << hour + "\t14\t9223372036854775807\n" + hour + "\t7\t9223372036854775807\n"
            << ""
            << "";
        QTest::newRow("count past 64 bits") << hour + "\t14\t18446744073709551617\n"
                                            << ""
                                            << "";
        QTest::newRow("negative count") << hour + "\t14\t-5\n"
                                        << ""
                                        << "";
        QTest::newRow("distance past UInt16") << hour + "\t14\t3\n"
                                              << hour + "\t99999999999\t2\n"
                                              << "";
        QTest::newRow("snr past Int8") << hour + "\t14\t3\n"
                                       << hour + "\t5000\t2\n"
                                       << hour + "\t300\t14\tQ1ABC\tR1\t14097100\t5000\n";
    }

    void hugeServerNumbersAreRefused()
    {
        QFETCH(QString, hourRows);
        QFETCH(QString, figureRows);
        QFETCH(QString, pointRows);
        HostileServer server;
        QVERIFY(server.isRunning());
        QVERIFY(server.set(QStringLiteral("when:uniqExact"), figureRows));
        QVERIFY(server.set(QStringLiteral("when:ORDER BY t DESC"), pointRows));
        QVERIFY(server.set(QStringLiteral("text"), hourRows));
        HistoryQuery query;
        query.call = QStringLiteral("Q1ABC");
        query.from = FixtureStart - 86400;
        query.to = FixtureStart + 86400;
        const HistoryCharts charts =
            ClickHouseHistory::charts(ClickHouseClient(server.address()), query);
        QVERIFY2(!charts.failure.isEmpty() || charts.droppedRows > 0, qPrintable(charts.failure));
        QVERIFY2(charts.spotCount() >= 0 && charts.spotCount() <= 3,
                 qPrintable(QString::number(charts.spotCount())));
    }
};

QTEST_MAIN(HistoryHostileTest)
#include "tst_history_hostile.moc"
