#include "net/http_client.h"
#include "spots/run_context.h"
#include "spots/spot_fetch.h"
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSpotFetch : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::unique_ptr<StandinServer> m_server;

private slots:
    void initTestCase()
    {
        HttpClient::initialiseLibrary();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        m_server = std::make_unique<StandinServer>();
        QVERIFY(m_server->isRunning());
    }

    void init()
    {
        for (const QString &name : QDir().entryList(QDir::Files))
            QFile::remove(name);
        m_server->clearRequests();
        m_server->set(QStringLiteral("activity-lines"), QStringLiteral("250"));
        m_server->set(QStringLiteral("rows"), QStringLiteral("3"));
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
    }

    void listingPaths_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("sortByKm");
        QTest::addColumn<bool>("historical");
        QTest::addColumn<QString>("path");
        QTest::newRow("All") << "All" << true << true << "/olddb.php?mode=html&limit=1000";
        QTest::newRow("20 by km") << "20" << true << false
                                  << "/olddb.php?mode=html&band=20&sort=distance&limit=1000";
        QTest::newRow("20 historical")
            << "20" << false << true << "/olddb.php?mode=html&band=20&limit=5000";
        QTest::newRow("typed text as it stands")
            << " 4x" << false << false << "/olddb.php?mode=html&band= 4x&limit=1000";
        QTest::newRow("MyCall") << "MyCall" << true << false
                                << "/olddb?mode=html&band=all&limit=1000&findcall=Q1ABC"
                                   "&findreporter=&sort=date";
        QTest::newRow("MyCall historical") << "MyCall" << false << true
                                           << "/olddb?mode=html&band=all&limit=5000&findcall="
                                              "Q1ABC&findreporter=&sort=date";
    }

    void listingPaths()
    {
        QFETCH(QString, band);
        QFETCH(bool, sortByKm);
        QFETCH(bool, historical);
        QFETCH(QString, path);
        QCOMPARE(SpotQuery::listingPath(band, sortByKm, historical, QStringLiteral("Q1ABC")), path);
    }

    void activityCounts()
    {
        QCOMPARE(SpotQuery::activityCount({}), -1);
        QCOMPARE(SpotQuery::activityCount({QStringLiteral("one")}), 0);
        QCOMPARE(SpotQuery::activityCount(QStringList(202, QStringLiteral("x"))), 201);
    }

    void nextUpdates_data()
    {
        QTest::addColumn<QTime>("ended");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("instance");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<int>("instanceAfter");
        const QDate day(2026, 12, 15);
        QTest::newRow("instance 2")
            << QTime(10, 3, 31) << 5 << 2 << QDateTime(day, QTime(10, 9, 20, 400)) << 2;
        QTest::newRow("instance 1 rounds down")
            << QTime(10, 3, 29) << 1 << 1 << QDateTime(day, QTime(10, 4)) << 1;
        QTest::newRow("instance 3")
            << QTime(10, 3, 45) << 2 << 3 << QDateTime(day, QTime(10, 6, 40, 200)) << 3;
        QTest::newRow("half to even, up")
            << QTime(10, 4, 30) << 1 << 1 << QDateTime(day, QTime(10, 6)) << 1;
        QTest::newRow("half to even, down")
            << QTime(10, 3, 30) << 1 << 1 << QDateTime(day, QTime(10, 4)) << 1;
        QTest::newRow("over midnight")
            << QTime(23, 58, 50) << 2 << 1 << QDateTime(day.addDays(1), QTime(0, 1)) << 1;
        QTest::newRow("instance 4 demoted")
            << QTime(10, 3, 31) << 5 << 4 << QDateTime(day, QTime(16, 3, 40)) << 0;
        QTest::newRow("instance 0 unrounded")
            << QTime(10, 3, 31) << 5 << 0 << QDateTime(day, QTime(10, 8, 31)) << 0;
    }

    void nextUpdates()
    {
        QFETCH(QTime, ended);
        QFETCH(int, interval);
        QFETCH(int, instance);
        QFETCH(QDateTime, next);
        QFETCH(int, instanceAfter);
        const QDateTime last(QDate(2026, 12, 15), ended);
        const auto result = SpotQuery::nextUpdate(last, interval, instance, last.addSecs(9));
        QCOMPARE(result.time, next);
        QCOMPARE(result.instance, instanceAfter);
    }

    void fetchWritesPagesAndLogs()
    {
        QStringList log;
        RunContext context{QString(), 2, QStringLiteral("pc#")};
        HttpClient http;
        SpotFetcher fetcher(http, context, [&log](const QString &line) { log << line; });
        const FetchedPages pages =
            fetcher.requestPages({m_server->host(), QStringLiteral("20"), true, false, {}});
        SpotList spots;
        QVERIFY(fetcher.parseListing(pages, spots));

        const QString server = QStringLiteral("http://") + m_server->host();
        QCOMPARE(log,
                 QStringList({
                     QStringLiteral("2 Activity test : ") + server +
                         QStringLiteral("/drupal/wsprnet/activity"),
                     QStringLiteral("2 Activity result: 249"),
                     QStringLiteral("2: ") + server +
                         QStringLiteral("/olddb.php?mode=html&band=20&sort=distance&limit=1000"),
                     QStringLiteral("2 Get-HTTP result: 150"),
                 }));
        QCOMPARE(spots.size(), 3);
        QCOMPARE(spots.first(), QStringLiteral("2026-12-15 10:00,Q0ABC,14.097000,0,0,AB12,37,5.012,"
                                               "Q0XYZ,CD34,1000,621,"));
        const QByteArray listing = readBytes(QStringLiteral("pc#WSPRRep2.txt"));
        QCOMPARE(listing.count("\r\n"), 151);
        QCOMPARE(readBytes(QStringLiteral("WSPRRep2.htm")), listing);
        QCOMPARE(readBytes(QStringLiteral("Activity2.htm")).count("\r\n"), 250);
        QCOMPARE(readBytes(QStringLiteral("pc#WSPRRep2.csv")),
                 (spots.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }

    void activityThreshold_data()
    {
        QTest::addColumn<int>("activityLines");
        QTest::addColumn<bool>("listing");
        QTest::newRow("201 lines") << 201 << false;
        QTest::newRow("202 lines") << 202 << true;
        QTest::newRow("one line") << 1 << false;
    }

    void activityThreshold()
    {
        QFETCH(int, activityLines);
        QFETCH(bool, listing);
        m_server->set(QStringLiteral("activity-lines"), QString::number(activityLines));
        RunContext context{QString(), 1, {}};
        HttpClient http;
        SpotFetcher fetcher(http, context, [](const QString &) {});
        const FetchedPages pages =
            fetcher.requestPages({m_server->host(), QStringLiteral("All"), false, false, {}});
        QCOMPARE(pages.listingRequested, listing);
        QCOMPARE(m_server->requestPaths().size(), listing ? 2 : 1);
        // A single line gives no activity file.
        QCOMPARE(QFile::exists(QStringLiteral("Activity1.htm")), activityLines > 1);
    }

    void failuresAreLoggedAndKeepTheOldReport()
    {
        QFile old(QStringLiteral("WSPRRep1.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous\r\n");
        old.close();

        m_server->set(QStringLiteral("status"), QStringLiteral("500"));
        QStringList log;
        RunContext context{QString(), 1, {}};
        HttpClient http;
        SpotFetcher fetcher(http, context, [&log](const QString &line) { log << line; });
        SpotList spots;
        const FetchedPages pages =
            fetcher.requestPages({m_server->host(), QStringLiteral("All"), false, false, {}});
        QVERIFY(!fetcher.parseListing(pages, spots));
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(1), QStringLiteral("1: HTTP error: The requested URL returned error: 500"));

        // One spot line leaves the previous report too.
        m_server->set(QStringLiteral("status"), QStringLiteral("200"));
        m_server->set(QStringLiteral("rows"), QStringLiteral("1"));
        QVERIFY(fetcher.parseListing(
            fetcher.requestPages({m_server->host(), QStringLiteral("All"), false, false, {}}),
            spots));
        QCOMPARE(spots.size(), 1);
        QCOMPARE(readBytes(QStringLiteral("WSPRRep1.csv")), QByteArray("previous\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestSpotFetch)
#include "tst_spot_fetch.moc"
