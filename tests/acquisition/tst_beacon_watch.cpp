// The own-beacon watch: silence after the watch's minutes, once per silence, and the
// message when the call is heard again, on spot lines as the fetch brings them; its state
// kept across a restart; spot times read as UTC in any local zone.
#include "acquisition/beacon_watch.h"

#include "support/local_zone.h"

#include <QTest>

using namespace spotmira;
using spotmira::testing::LocalZone;

namespace {

QDateTime utc(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute), Qt::UTC);
}

Spot spot(const QString &time, const QString &call, const QString &reporter, int km)
{
    return Spot::fromLine(
        QStringLiteral("2026-12-15 %1,%2,14.097062,-21,0,AB12,37,5.012,%3,CD34,%4,%5,")
            .arg(time, call, reporter)
            .arg(km)
            .arg(qRound(km / 1.609344)));
}

// The night the clocks go forward in London (01:00 UTC), in UTC.
QDateTime springNight(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 29), QTime(hour, minute), Qt::UTC);
}

// The beacon Q1ABC is heard every two minutes up to 00:50 UTC, once more at 01:40, and then
// no more. A spot reaches the listing two minutes after its slot; the listing holds every
// spot of the day, newest first, and a spot of another station.
QList<Spot> listingAt(const QDateTime &now)
{
    QList<QDateTime> heard;
    for (int minute = 0; minute <= 50; minute += 2)
        heard.prepend(springNight(0, minute));
    heard.prepend(springNight(1, 40));
    SpotList listing;
    for (const QDateTime &slot : std::as_const(heard)) {
        if (slot.secsTo(now) >= 120)
            listing << QStringLiteral("%1,Q1ABC,14.097062,-21,0,AB12,37,5.012,Q7RX,CD34,1234,767,")
                           .arg(slot.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    }
    listing << QStringLiteral("2026-03-29 01:59,Q2XYZ,14.097100,-5,0,AB12,37,5.012,Q1ABC,CD34,"
                              "500,311,");
    return spotsOf(listing);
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

    // The newest spot is found where the fetch's spots are made, for the call watched then:
    // taken as the spots themselves would be, and not at all once another call is watched.
    void newestFoundBeforehand()
    {
        const QList<Spot> spots = {
            spot(QStringLiteral("10:44"), QStringLiteral("Q1ABC"), QStringLiteral("Q7RX"), 1234),
            spot(QStringLiteral("10:46"), QStringLiteral("q1abc"), QStringLiteral("Q8RX"), 2345),
            spot(QStringLiteral("10:47"), QStringLiteral("Q2XYZ"), QStringLiteral("Q1ABC"), 500)};
        const BeaconWatch::Newest newest = BeaconWatch::newestOf(spots, QStringLiteral(" q1abc"));
        QVERIFY(newest.found);
        QCOMPARE(newest.callSign, QStringLiteral("Q1ABC"));
        QCOMPARE(newest.reporter, QStringLiteral("Q8RX"));
        QVERIFY(!BeaconWatch::newestOf(spots, QStringLiteral("Q3NONE")).found);

        BeaconWatch watch;
        watch.start(QStringLiteral("Q2XYZ"), utc(10, 0));
        watch.setMinutes(30);
        QCOMPARE(watch.check(utc(10, 30)), QStringLiteral("Q2XYZ not heard since start"));
        QCOMPARE(watch.takeNewest(newest, utc(10, 48)), QString());
        QVERIFY(!watch.state().lastHeard.isValid());

        watch.start(QStringLiteral("Q1ABC"), utc(10, 0));
        QCOMPARE(watch.check(utc(10, 30)), QStringLiteral("Q1ABC not heard since start"));
        QCOMPARE(watch.takeNewest(newest, utc(10, 48)),
                 QStringLiteral("Q1ABC heard again at 10:46 UTC by Q8RX, 2345 km"));
        QCOMPARE(watch.takeNewest(newest, utc(10, 50)), QString());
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

    // The window checks the watch every minute and hands it each fetch's spots. The silence
    // is announced when the clock passes the last spot the watch has seen plus its minutes,
    // however seldom the fetches come; a spot that arrives older than the watch's minutes
    // ends no silence.
    void silenceWhateverTheInterval_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QStringList>("alerts");
        const QStringList heardAgain = {
            QStringLiteral("01:00 Q1ABC not heard since 00:50 UTC"),
            QStringLiteral("01:43 Q1ABC heard again at 01:40 UTC by Q7RX, 1234 km"),
            QStringLiteral("01:50 Q1ABC not heard since 01:40 UTC")};
        // Fetched at 01:53, the 01:40 spot is 13 minutes old: the silence goes on.
        const QStringList spotTooOld = {QStringLiteral("01:00 Q1ABC not heard since 00:50 UTC")};
        for (const char *zone : {"UTC", "Europe/London"}) {
            QTest::addRow("%s, interval 5 shorter than the watch", zone)
                << QByteArray(zone) << 5 << heardAgain;
            QTest::addRow("%s, interval 10 equal to the watch", zone)
                << QByteArray(zone) << 10 << heardAgain;
            QTest::addRow("%s, interval 30 longer than the watch", zone)
                << QByteArray(zone) << 30 << spotTooOld;
        }
    }

    void silenceWhateverTheInterval()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, interval);
        QFETCH(QStringList, alerts);
        const LocalZone local(zone);
        BeaconWatch watch;
        const QDateTime start = springNight(0, 53);
        watch.start(QStringLiteral("Q1ABC"), start);
        watch.setMinutes(10);
        QStringList raised;
        for (QDateTime now = start; now <= springNight(2, 10); now = now.addSecs(60)) {
            QStringList texts;
            if (start.secsTo(now) % (interval * 60) == 0)
                texts << watch.takeSpots(listingAt(now), now);
            texts << watch.check(now);
            for (const QString &text : std::as_const(texts)) {
                if (!text.isEmpty())
                    raised << now.toString(QStringLiteral("HH:mm ")) + text;
            }
        }
        QCOMPARE(raised, alerts);
    }

    // A compound call sends no grid: the live listing's row has one cell fewer, and the
    // reporter and distance told are still the reporter's and the distance, not the cells
    // that moved into their places.
    void heardAgainWithoutGrid()
    {
        BeaconWatch watch;
        watch.start(QStringLiteral("PJ4/K1ABC"), utc(10, 0));
        watch.setMinutes(10);
        QCOMPARE(watch.check(utc(10, 10)), QStringLiteral("PJ4/K1ABC not heard since start"));
        const QList<Spot> spots = {Spot::fromLine(
            QStringLiteral("2026-12-15 10:12,PJ4/K1ABC,14.095600,-22,0,+37,5.000,K1JT,FN20,5420,"
                           "3368,WSPR-2,"))};
        QCOMPARE(watch.takeSpots(spots, utc(10, 14)),
                 QStringLiteral("PJ4/K1ABC heard again at 10:12 UTC by K1JT, 5420 km"));
    }

    void lastHeardOnlyMovesForward()
    {
        BeaconWatch watch;
        watch.start(QStringLiteral("Q1ABC"), utc(10, 0));
        watch.setMinutes(30);
        const auto at = [](const QString &time) {
            return spot(time, QStringLiteral("Q1ABC"), QStringLiteral("Q7RX"), 100);
        };
        watch.takeSpots(
            {at(QStringLiteral("10:40")), at(QStringLiteral("10:46")), at(QStringLiteral("10:44"))},
            utc(10, 48));
        QCOMPARE(watch.state().lastHeard, utc(10, 46));
        watch.takeSpots({at(QStringLiteral("10:42"))}, utc(10, 50));
        QCOMPARE(watch.state().lastHeard, utc(10, 46));
        QCOMPARE(watch.check(utc(11, 15)), QString());
        QCOMPARE(watch.check(utc(11, 16)), QStringLiteral("Q1ABC not heard since 10:46 UTC"));
    }

    void stateText_data()
    {
        QTest::addColumn<QDateTime>("lastHeard");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("text");
        QTest::newRow("never heard") << QDateTime() << false << QString();
        QTest::newRow("never heard, silence announced") << QDateTime() << true << QString();
        QTest::newRow("heard, silent")
            << springNight(1, 40) << true << QStringLiteral("2026-03-29 01:40:00");
        QTest::newRow("heard") << utc(23, 58) << false << QStringLiteral("2026-12-15 23:58:00");
    }

    void stateText()
    {
        QFETCH(QDateTime, lastHeard);
        QFETCH(bool, announced);
        QFETCH(QString, text);
        // Stored and read back in a zone whose clocks go forward in that hour.
        const LocalZone local("Europe/London");
        const BeaconWatch::State state{lastHeard, announced};
        QCOMPARE(state.lastHeardText(), text);
        QCOMPARE(BeaconWatch::State::fromText(text, announced), state);
    }

    void unreadableStoredTimeIsNeverHeard()
    {
        for (const char *text : {"", "yesterday", "2026-13-40 25:00:00", "2026-03-29 01:40 x"}) {
            const auto state = BeaconWatch::State::fromText(QLatin1String(text), true);
            QVERIFY2(!state.lastHeard.isValid(), text);
            QVERIFY(state.silenceAnnounced);
        }
    }

    // A restart with the stored state announces the same silence no more, and still says when
    // the call is heard again.
    void stateSurvivesARestart()
    {
        BeaconWatch before;
        before.start(QStringLiteral("Q1ABC"), utc(10, 0));
        before.setMinutes(10);
        before.takeSpots(
            {spot(QStringLiteral("10:02"), QStringLiteral("Q1ABC"), QStringLiteral("Q7RX"), 100)},
            utc(10, 4));
        QCOMPARE(before.check(utc(10, 12)), QStringLiteral("Q1ABC not heard since 10:02 UTC"));
        const BeaconWatch::State kept = before.state();
        QCOMPARE(kept, (BeaconWatch::State{utc(10, 2), true}));
        const QString text = kept.lastHeardText();

        const auto restarted = [&text, &kept] {
            BeaconWatch watch;
            watch.start(QStringLiteral("Q1ABC"), utc(10, 30));
            watch.setMinutes(10);
            watch.restore(BeaconWatch::State::fromText(text, kept.silenceAnnounced));
            return watch;
        };
        BeaconWatch after = restarted();
        // The listing still holds the old spot.
        QCOMPARE(after.takeSpots({spot(QStringLiteral("10:02"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q7RX"), 100)},
                                 utc(10, 30)),
                 QString());
        QCOMPARE(after.check(utc(10, 30)), QString());
        QCOMPARE(after.check(utc(12, 0)), QString());
        QCOMPARE(after.takeSpots({spot(QStringLiteral("12:00"), QStringLiteral("Q1ABC"),
                                       QStringLiteral("Q8RX"), 2345)},
                                 utc(12, 2)),
                 QStringLiteral("Q1ABC heard again at 12:00 UTC by Q8RX, 2345 km"));
        QCOMPARE(after.state(), (BeaconWatch::State{utc(12, 0), false}));

        // Silence announced "since start" before the restart stays announced.
        BeaconWatch sinceStart;
        sinceStart.start(QStringLiteral("Q1ABC"), utc(10, 30));
        sinceStart.setMinutes(10);
        sinceStart.restore({QDateTime(), true});
        QCOMPARE(sinceStart.check(utc(12, 0)), QString());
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
