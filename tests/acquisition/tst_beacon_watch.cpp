// The own-beacon watch: silence after the watch's minutes, once per silence, and the
// message when the call is heard again, on spot lines as the fetch brings them.
#include "acquisition/beacon_watch.h"

#include <QTest>

using namespace spotmira;

namespace {

QDateTime utc(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute), Qt::UTC);
}

QString spot(const QString &time, const QString &call, const QString &reporter, int km)
{
    return QStringLiteral("2026-12-15 %1,%2,14.097062,-21,0,AB12,37,5.012,%3,CD34,%4,%5,")
        .arg(time, call, reporter)
        .arg(km)
        .arg(qRound(km / 1.609344));
}

} // namespace

class TestBeaconWatch : public QObject {
    Q_OBJECT
private slots:
    void validMinutes_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("kept");
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("negative is off") << -5 << 0;
        QTest::newRow("below the least") << 1 << 10;
        QTest::newRow("least") << 10 << 10;
        QTest::newRow("most") << 720 << 720;
        QTest::newRow("above the most") << 721 << 720;
    }

    void validMinutes()
    {
        QFETCH(int, minutes);
        QFETCH(int, kept);
        QCOMPARE(BeaconWatch::validMinutes(minutes), kept);
    }

    void silenceThenHeardAgain()
    {
        BeaconWatch watch;
        watch.start(QStringLiteral("q1abc"), utc(10, 0));
        watch.setMinutes(30);
        // Other calls, and the call as reporter, do not count.
        QCOMPARE(watch.takeSpots({spot(QStringLiteral("10:02"), QStringLiteral("Q2XYZ"),
                                       QStringLiteral("Q1ABC"), 500)},
                                 utc(10, 5)),
                 QString());
        QCOMPARE(watch.check(utc(10, 29)), QString());
        QCOMPARE(watch.check(utc(10, 30)), QStringLiteral("Q1ABC not heard since start"));
        // Once per silence.
        QCOMPARE(watch.check(utc(10, 45)), QString());
        QCOMPARE(watch.takeSpots({spot(QStringLiteral("10:44"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q7RX"), 1234),
                                  spot(QStringLiteral("10:46"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q8RX"), 2345)},
                                 utc(10, 48)),
                 QStringLiteral("Q1ABC heard again at 10:46 UTC by Q8RX, 2345 km"));
        // The same spots again change nothing.
        QCOMPARE(watch.takeSpots({spot(QStringLiteral("10:46"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q8RX"), 2345)},
                                 utc(10, 50)),
                 QString());
        QCOMPARE(watch.check(utc(11, 15)), QString());
        QCOMPARE(watch.check(utc(11, 16)), QStringLiteral("Q1ABC not heard since 10:46 UTC"));
    }

    void oldSpotsDoNotEndTheSilence()
    {
        BeaconWatch watch;
        watch.start(QStringLiteral("Q1ABC"), utc(10, 0));
        watch.setMinutes(10);
        QCOMPARE(watch.check(utc(10, 10)), QStringLiteral("Q1ABC not heard since start"));
        // A spot from before the silence, first seen in a longer listing.
        QCOMPARE(watch.takeSpots({spot(QStringLiteral("09:40"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q7RX"), 100)},
                                 utc(10, 12)),
                 QString());
        QCOMPARE(watch.check(utc(10, 30)), QString());
        QCOMPARE(watch.takeSpots({spot(QStringLiteral("10:30"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q7RX"), 100)},
                                 utc(10, 32)),
                 QStringLiteral("Q1ABC heard again at 10:30 UTC by Q7RX, 100 km"));
    }

    void offOrWithoutCallSaysNothing()
    {
        BeaconWatch off;
        off.start(QStringLiteral("Q1ABC"), utc(10, 0));
        QVERIFY(!off.isOn());
        QCOMPARE(off.check(utc(23, 0)), QString());
        BeaconWatch noCall;
        noCall.start(QString(), utc(10, 0));
        noCall.setMinutes(10);
        QVERIFY(!noCall.isOn());
        QCOMPARE(noCall.check(utc(23, 0)), QString());
    }
};

QTEST_GUILESS_MAIN(TestBeaconWatch)
#include "tst_beacon_watch.moc"
