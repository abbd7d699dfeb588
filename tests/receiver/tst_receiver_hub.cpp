// The spots of the user's own receivers and live feeds before they go where fetched spots
// go: what makes two spots one, the fetched and received spots shown as one list, and the hub
// that takes each spot once, keeps the view's spots and keeps decodes of recordings apart.
#include "platform/clock.h"
#include "receiver/receiver_hub.h"
#include "spots/spot_identity.h"
#include "support/listing_page.h"
#include "support/received_spots.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

const QDate Day(2026, 12, 15);

QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(Day, QTime(hour, minute, second), Qt::UTC);
}

// The spot the listing parser makes of a live listing row of these cells.
Spot listed(const QString &time, const QString &call, const QString &megahertz,
            const QString &reporter, int km = 1500)
{
    return Spot::fromLine(listedSpotLine(
        {time, call, megahertz, QStringLiteral("-20"), QStringLiteral("0"), QStringLiteral("JO01"),
         QStringLiteral("+37"), QStringLiteral("5.012"), reporter, QStringLiteral("IO91"),
         QString::number(km), QString::number(km * 5 / 8)}));
}

QStringList callsOf(const Spots &spots)
{
    QStringList calls;
    for (const Spot &spot : *spots)
        calls << spot.txCall().toString() + QLatin1Char('/') + spotSourceName(spot.source());
    return calls;
}

// A source as the program's own are to the hub: its spots and states told by signals.
class TestSource : public QObject {
    Q_OBJECT
signals:
    void received(const spotmira::ReceivedSpots &spots);
    void stateChanged(const QString &state);
};

} // namespace

class TestReceiverHub : public QObject {
    Q_OBJECT

private slots:
    void oneSpotWhateverTheSource_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("megahertz");
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<bool>("same");
        // The decode WSJT-X gave: 10:28, Q1RX at 14.097100 MHz, reported by Q9ZZZ.
        QTest::newRow("as listed") << "2026-12-15 10:28"
                                   << "Q1RX"
                                   << "14.097100"
                                   << "Q9ZZZ" << true;
        QTest::newRow("letter case") << "2026-12-15 10:28"
                                     << "q1rx"
                                     << "14.097100"
                                     << "q9zzz" << true;
        QTest::newRow("frequency read apart") << "2026-12-15 10:28"
                                              << "Q1RX"
                                              << "14.097103"
                                              << "Q9ZZZ" << true;
        QTest::newRow("next slot") << "2026-12-15 10:30"
                                   << "Q1RX"
                                   << "14.097100"
                                   << "Q9ZZZ" << false;
        QTest::newRow("another reporter") << "2026-12-15 10:28"
                                          << "Q1RX"
                                          << "14.097100"
                                          << "Q8YYY" << false;
        QTest::newRow("another band") << "2026-12-15 10:28"
                                      << "Q1RX"
                                      << "10.140200"
                                      << "Q9ZZZ" << false;
    }
    void oneSpotWhateverTheSource()
    {
        QFETCH(QString, time);
        QFETCH(QString, call);
        QFETCH(QString, megahertz);
        QFETCH(QString, reporter);
        QFETCH(bool, same);
        const ReceivedSpot decode =
            receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX")});
        const std::optional<SpotIdentity> received = spotIdentityOf(decode.spot);
        const std::optional<SpotIdentity> fetched =
            spotIdentityOf(listed(time, call, megahertz, reporter));
        QVERIFY(received && fetched);
        QCOMPARE(*received == *fetched, same);
    }

    void receivedSpotsStandAmongTheFetchedOnesOnce()
    {
        // The listing, newest first; the receiver heard Q2NEW after it and Q1RX, which the
        // listing lists as well, and Q3MID between its spots.
        auto fetched = std::make_shared<const QList<Spot>>(
            QList<Spot>{listed(QStringLiteral("2026-12-15 10:28"), QStringLiteral("Q1RX"),
                               QStringLiteral("14.097100"), QStringLiteral("Q9ZZZ"), 900),
                        listed(QStringLiteral("2026-12-15 10:26"), QStringLiteral("Q4OLD"),
                               QStringLiteral("14.097050"), QStringLiteral("Q9ZZZ"), 3000),
                        listed(QStringLiteral("2026-12-15 10:20"), QStringLiteral("Q5OLDER"),
                               QStringLiteral("14.097060"), QStringLiteral("Q9ZZZ"), 100)});
        auto received = std::make_shared<const QList<Spot>>(QList<Spot>{
            receivedSpot({.time = at(10, 30), .txCall = QStringLiteral("Q2NEW"), .km = 2000})
                .spot.withSource(SpotSource::Wsjtx),
            receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX"), .km = 900})
                .spot.withSource(SpotSource::Wsjtx),
            receivedSpot({.time = at(10, 24), .txCall = QStringLiteral("Q3MID"), .km = 50})
                .spot.withSource(SpotSource::AllWspr)});

        QCOMPARE(callsOf(mergeReceivedSpots(fetched, received, SpotOrder::Time)),
                 QStringList({"Q2NEW/wsjtx", "Q1RX/wsjtx", "Q4OLD/WSPRnet", "Q3MID/allwspr",
                              "Q5OLDER/WSPRnet"}));
        // "Sort by KM": the listing farthest first.
        auto byKm = std::make_shared<const QList<Spot>>(
            QList<Spot>{fetched->at(1), fetched->at(0), fetched->at(2)});
        QCOMPARE(callsOf(mergeReceivedSpots(byKm, received, SpotOrder::Distance)),
                 QStringList({"Q4OLD/WSPRnet", "Q2NEW/wsjtx", "Q1RX/wsjtx", "Q5OLDER/WSPRnet",
                              "Q3MID/allwspr"}));
        // Nothing received: the fetched list itself, not a copy.
        QCOMPARE(
            mergeReceivedSpots(fetched, std::make_shared<const QList<Spot>>(), SpotOrder::Time),
            fetched);
    }

    // A fetch asks for one band; the receivers hear them all, so a band's view takes only
    // the received spots of that band (or of the call, for "MyCall").
    void receivedSpotsOfTheShownBandOnly()
    {
        auto received = std::make_shared<const QList<Spot>>(QList<Spot>{
            receivedSpot({.time = at(10, 30), .txCall = QStringLiteral("Q1TWENTY")}).spot,
            receivedSpot({.time = at(10, 30), .txCall = QStringLiteral("Q2SIX"), .hertz = 50294450})
                .spot,
            receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1ABC"), .hertz = 474200})
                .spot});
        const auto calls = [&](const QString &band) {
            return callsOf(receivedForBand(received, band, QStringLiteral("q1abc")));
        };
        QCOMPARE(calls(QStringLiteral("All")),
                 QStringList({"Q1TWENTY/WSPRnet", "Q2SIX/WSPRnet", "Q1ABC/WSPRnet"}));
        QCOMPARE(calls(QStringLiteral("20")), QStringList({"Q1TWENTY/WSPRnet"}));
        QCOMPARE(calls(QStringLiteral("6")), QStringList({"Q2SIX/WSPRnet"}));
        QCOMPARE(calls(QStringLiteral("630")), QStringList({"Q1ABC/WSPRnet"}));
        QCOMPARE(calls(QStringLiteral("2")), QStringList());
        QCOMPARE(calls(QStringLiteral("MyCall")), QStringList({"Q1ABC/WSPRnet"}));
    }

    void hubTakesEachSpotOnceAndKeepsRecordingsApart()
    {
        FixedClock clock(at(10, 31));
        ReceiverHub hub(clock);
        QSignalSpy arrived(&hub, &ReceiverHub::arrived);
        QSignalSpy offAir(&hub, &ReceiverHub::offAirArrived);

        // WSJT-X's UDP message and its ALL_WSPR.TXT line of the same decode, and a decode
        // played from a file.
        hub.take({receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX")},
                               ReceiverSource::Wsjtx, QStringLiteral("WSJT-X")),
                  receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q7REC")},
                               ReceiverSource::Wsjtx, QStringLiteral("WSJT-X"), true)});
        hub.take(
            {receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX"), .hertz = 14097101},
                          ReceiverSource::AllWspr, QStringLiteral("/home/op/ALL_WSPR.TXT")),
             receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q2RX")},
                          ReceiverSource::AllWspr, QStringLiteral("/home/op/ALL_WSPR.TXT"))});

        QCOMPARE(callsOf(hub.spots()), QStringList({"Q1RX/wsjtx", "Q2RX/allwspr"}));
        QCOMPARE(hub.copies(), 1);
        // Each receiver's decodes stay for comparing them, the copy among them.
        QStringList decodes;
        for (const ReceivedSpot &decode : hub.decodes())
            decodes << decode.spot.txCall().toString() + QLatin1Char('@') + decode.receiver;
        QCOMPARE(decodes, QStringList({"Q1RX@WSJT-X", "Q1RX@/home/op/ALL_WSPR.TXT",
                                       "Q2RX@/home/op/ALL_WSPR.TXT"}));
        QCOMPARE(arrived.size(), 2);
        QCOMPARE(arrived.at(1).at(0).value<ReceivedSpots>().size(), 1);
        // The recording's decode goes nowhere but apart.
        QCOMPARE(offAir.size(), 1);
        QCOMPARE(hub.offAir().size(), 1);
        QCOMPARE(hub.offAir().at(0).spot.txCall(), QStringLiteral("Q7REC"));

        // A spot dated after the clock is refused.
        hub.take({receivedSpot({.time = at(11, 0), .txCall = QStringLiteral("Q3LATE")})});
        QCOMPARE(hub.refused(), 1);

        // The view keeps them for two hours, and knows them for a day.
        clock.setLocal(at(12, 28).toLocalTime());
        hub.prune();
        QCOMPARE(hub.spots()->size(), 2);
        QCOMPARE(hub.decodes().size(), 3);
        clock.setLocal(at(12, 29).toLocalTime());
        QSignalSpy changed(&hub, &ReceiverHub::spotsChanged);
        hub.prune();
        QVERIFY(hub.spots()->isEmpty());
        QVERIFY(hub.decodes().isEmpty());
        QCOMPARE(changed.size(), 1);
        hub.take({receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX")})});
        QCOMPARE(hub.copies(), 2);
    }

    void hubTakesTheSignalsOfAnySource()
    {
        FixedClock clock(at(10, 31));
        ReceiverHub hub(clock);
        TestSource source;
        hub.addSource(&source, QStringLiteral("udp 127.0.0.1:2237"));
        QSignalSpy states(&hub, &ReceiverHub::sourceStateChanged);
        emit source.stateChanged(QStringLiteral("listening"));
        emit source.received(
            {receivedSpot({.time = at(10, 28), .txCall = QStringLiteral("Q1RX")})});
        QCOMPARE(hub.spots()->size(), 1);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.at(0).at(0).toString(), QStringLiteral("udp 127.0.0.1:2237"));
        QCOMPARE(states.at(0).at(1).toString(), QStringLiteral("listening"));
    }
};

QTEST_GUILESS_MAIN(TestReceiverHub)
#include "tst_receiver_hub.moc"
