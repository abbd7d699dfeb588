// Whether the receiver's decodes reached WSPRnet: each decode matched with the later
// listings, the count of the last hour, and the alert when none of the last half hour's
// decodes did while decodes keep coming, on a clock the test sets.
#include "platform/clock.h"
#include "receiver/reach_watch.h"
#include "support/received_spots.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute), Qt::UTC);
}

ReceivedSpot decodeAt(const QDateTime &slot, ReceiverSource source = ReceiverSource::Wsjtx)
{
    Decode decode;
    decode.time = slot;
    decode.txCall = QStringLiteral("Q%1TX").arg(slot.time().minute());
    return receivedSpot(decode, source);
}

// A listing of the given decodes, reaching back to `oldest` with a spot of another station.
Spots listing(const QList<ReceivedSpot> &decodes, const QDateTime &oldest)
{
    QList<Spot> spots;
    for (const ReceivedSpot &decode : decodes)
        spots << decode.spot;
    Decode other;
    other.time = oldest;
    other.txCall = QStringLiteral("Q0OTHER");
    other.rxCall = QStringLiteral("Q0ELSE");
    spots << receivedSpot(other).spot;
    return std::make_shared<const QList<Spot>>(spots);
}

} // namespace

class TestReachWatch : public QObject {
    Q_OBJECT

private slots:
    void countsTheDecodesTheListingsShowed()
    {
        FixedClock clock(at(10, 30).toLocalTime());
        ReachWatch watch(clock);
        QSignalSpy changed(&watch, &ReachWatch::changed);
        // Fourteen decodes on 20 m, 10:02 to 10:28.
        QList<ReceivedSpot> decodes;
        for (int minute = 2; minute <= 28; minute += 2)
            decodes << decodeAt(at(10, minute));
        watch.takeDecodes(decodes);
        // PSK Reporter's spots and a recording's decodes are no decodes of the receiver.
        watch.takeDecodes({decodeAt(at(10, 20), ReceiverSource::Pskr)});
        ReceivedSpot played = decodeAt(at(10, 22));
        played.offAir = true;
        watch.takeDecodes({played});
        QCOMPARE(watch.count().decodes, 14);
        QCOMPARE(watch.statusText(),
                 QStringLiteral("14 decodes of the last hour wait for a WSPRnet listing"));
        QVERIFY(!changed.isEmpty());

        // A listing of 40 m says nothing about decodes on 20 m.
        clock.setLocal(at(10, 40).toLocalTime());
        watch.takeListing(listing({}, at(9, 0)), QStringLiteral("40"));
        QCOMPARE(watch.count().judged, 0);

        // The 20 m listing at 10:40 shows twelve of them; a decode of 10:38 is too new for it.
        watch.takeDecodes({decodeAt(at(10, 38))});
        QList<ReceivedSpot> shown = decodes;
        shown.removeAt(5);
        shown.removeAt(9);
        watch.takeListing(listing(shown, at(10, 0)), QStringLiteral("20"));
        QCOMPARE(watch.statusText(),
                 QStringLiteral("12 of 14 decodes of the last hour reached WSPRnet"));
        QCOMPARE(changed.last().at(0).toString(), watch.statusText());
        QVERIFY2(watch.toolTip().contains(QStringLiteral("1 newer decodes wait for a listing")),
                 qPrintable(watch.toolTip()));

        // A late upload that a later listing shows counts as reached after all; decodes older
        // than the hour no longer count.
        clock.setLocal(at(10, 42).toLocalTime());
        watch.takeListing(listing({decodes.at(5)}, at(10, 30)), QStringLiteral("All"));
        QCOMPARE(watch.statusText(),
                 QStringLiteral("13 of 14 decodes of the last hour reached WSPRnet"));
        clock.setLocal(at(11, 15).toLocalTime());
        watch.check();
        QCOMPARE(watch.statusText(),
                 QStringLiteral("6 of 7 decodes of the last hour reached WSPRnet"));
    }

    void alertsWhenNoneOfTheHalfHourReachedWsprnet_data()
    {
        QTest::addColumn<int>("decodesUntil");
        QTest::addColumn<int>("listedMinute");
        QTest::addColumn<QList<int>>("alertMinutes");
        QTest::newRow("decodes keep coming") << 44 << -1 << QList<int>{30};
        QTest::newRow("decodes stopped") << 14 << -1 << QList<int>{};
        QTest::newRow("one reached") << 44 << 10 << QList<int>{42};
    }
    void alertsWhenNoneOfTheHalfHourReachedWsprnet()
    {
        QFETCH(int, decodesUntil);
        QFETCH(int, listedMinute);
        QFETCH(QList<int>, alertMinutes);
        FixedClock clock(at(11, 0).toLocalTime());
        ReachWatch watch(clock);
        QSignalSpy alerts(&watch, &ReachWatch::alert);
        QList<int> raised;
        ReachAlert first;
        // Every two minutes the slot that ended is decoded, and a listing of 20 m comes that
        // reaches back past all of them but shows only the decode of `listedMinute`.
        for (int minute = 2; minute <= 44; minute += 2) {
            clock.setLocal(at(11, 0).addSecs(minute * 60).toLocalTime());
            const QDateTime slot = at(11, minute - 2);
            if (minute - 2 <= decodesUntil)
                watch.takeDecodes({decodeAt(slot)});
            const QList<ReceivedSpot> listed =
                listedMinute >= 0 && minute - 2 >= listedMinute
                    ? QList<ReceivedSpot>{decodeAt(at(11, listedMinute))}
                    : QList<ReceivedSpot>{};
            watch.takeListing(listing(listed, at(10, 30)), QStringLiteral("20"));
            watch.check();
            while (raised.size() < alerts.size()) {
                if (raised.isEmpty())
                    first = alerts.at(0).at(0).value<ReachAlert>();
                raised << minute;
            }
        }
        QCOMPARE(raised, alertMinutes);
        if (raised == QList<int>{30}) {
            QCOMPARE(first.at, at(11, 30));
            QCOMPARE(first.minutes, 30);
            QCOMPARE(first.reporters, QStringList{QStringLiteral("Q9ZZZ")});
            QCOMPARE(
                first.text(),
                QStringLiteral("None of the 12 decodes of the last 30 minutes reached WSPRnet"));
        }
    }
};

QTEST_GUILESS_MAIN(TestReachWatch)
#include "tst_reach_watch.moc"
