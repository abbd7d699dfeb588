/*
 * Checks the calculations around fetching spots: the path requested for a band choice, the count
 * taken from a list of activity lines, and the time of the next update. Everything is computed
 * from arguments, so no request is sent and no clock is read. The path and time checks are driven
 * by tables, while the counts are compared directly.
 */
#include "spots/spot_fetch.h"

#include <QTest>

using namespace spotmira;

class TestSpotFetch : public QObject {
    Q_OBJECT
private slots:
    void listingPaths_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<bool>("sortByKm");
        QTest::addColumn<bool>("historical");
        QTest::addColumn<QString>("path");
        // Both flags are set, yet neither a sort nor the 5000 limit appears: the choice All
        // ignores them.
        QTest::newRow("All") << "All" << true << true << "/olddb.php?mode=html&limit=1000";
        QTest::newRow("20 by km") << "20" << true << false
                                  << "/olddb.php?mode=html&band=20&sort=distance&limit=1000";
        QTest::newRow("20 historical")
            << "20" << false << true << "/olddb.php?mode=html&band=20&limit=5000";
        // The blank, &, = and # must be encoded, or the typed text would add a sort parameter of
        // its own and cut off the limit as a fragment.
        QTest::newRow("typed text percent-encoded")
            << " 4x&sort=distance#" << false << false
            << "/olddb.php?mode=html&band=%204x%26sort%3Ddistance%23&limit=1000";
        // MyCall uses another path, searches every band for the call and stays sorted by date
        // although sortByKm is set.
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
        // The count is one less than the number of lines, so an empty list gives -1, distinct from
        // the 0 of a single line.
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
        // 10:03:31 plus 5 minutes is 10:08:31, which rounds to 10:09; instance 2 then adds 20.4
        // seconds.
        QTest::newRow("instance 2")
            << QTime(10, 3, 31) << 5 << 2 << QDateTime(day, QTime(10, 9, 20, 400)) << 2;
        QTest::newRow("instance 1 rounds down")
            << QTime(10, 3, 29) << 1 << 1 << QDateTime(day, QTime(10, 4)) << 1;
        QTest::newRow("instance 3")
            << QTime(10, 3, 45) << 2 << 3 << QDateTime(day, QTime(10, 6, 40, 200)) << 3;
        // The interval is added before rounding: 10:04:30 becomes 10:05:30, and the tie goes to
        // the even minute 6. In the next row 10:04:30 goes down to minute 4.
        QTest::newRow("half to even, up")
            << QTime(10, 4, 30) << 1 << 1 << QDateTime(day, QTime(10, 6)) << 1;
        QTest::newRow("half to even, down")
            << QTime(10, 3, 30) << 1 << 1 << QDateTime(day, QTime(10, 4)) << 1;
        QTest::newRow("over midnight")
            << QTime(23, 58, 50) << 2 << 1 << QDateTime(day.addDays(1), QTime(0, 1)) << 1;
        // Six hours after the fourth argument, which is 9 seconds past the end: 10:03:40 becomes
        // 16:03:40. The instance comes back as 0.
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
        // The fourth argument shows only in the row for instance 4; the other expected times
        // follow from the end of the last fetch.
        const auto result = SpotQuery::nextUpdate(last, interval, instance, last.addSecs(9));
        QCOMPARE(result.time, next);
        QCOMPARE(result.instance, instanceAfter);
    }
};

QTEST_GUILESS_MAIN(TestSpotFetch)
#include "tst_spot_fetch.moc"
