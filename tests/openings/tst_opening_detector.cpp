// The opening detector's rules: when an opening begins and ends, how paths are grouped, which
// paths count, and how often a start is announced.
#include "opening_spots.h"
#include "openings/opening_detector.h"
#include "support/received_spots.h"

#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

OpeningRules vhfRules()
{
    OpeningRules rules;
    rules.vhfMinKm = 500;
    rules.vhfMaxKm = 2500;
    rules.farKm = 5000;
    return rules;
}

OpeningDetector detector(int paths = 2, int minutes = 30, int limit = 6)
{
    OpeningDetector d;
    d.setSettings({paths, minutes, limit, std::nullopt});
    d.setRules(vhfRules());
    return d;
}

Spot spot(int minute, const QString &tx, const QString &rx, int km = 1200, int snr = -10,
          const QString &txGrid = QStringLiteral("IO91"),
          const QString &rxGrid = QStringLiteral("JN45"),
          const QString &mhz = QStringLiteral("50.294512"))
{
    return Spot::fromLine(
        openingSpot(spotTimeText(14, minute), tx, txGrid, rx, rxGrid, km, snr, mhz));
}

int count(const QList<OpeningDetector::Event> &events, OpeningDetector::Event::Kind kind,
          bool announced)
{
    return int(std::count_if(events.cbegin(), events.cend(), [&](const auto &event) {
        return event.kind == kind && event.announce == announced;
    }));
}

constexpr auto Opened = OpeningDetector::Event::Kind::Opened;
constexpr auto Closed = OpeningDetector::Event::Kind::Closed;

} // namespace

class TestOpeningDetector : public QObject {
    Q_OBJECT
private slots:
    // Spot minutes of distinct paths (tx i to rx i), or a repeated path (same calls).
    void opensAtNPaths_data()
    {
        QTest::addColumn<int>("paths");
        QTest::addColumn<QList<int>>("minutes");
        QTest::addColumn<bool>("samePath");
        QTest::addColumn<bool>("opens");
        QTest::newRow("N=2, two paths") << 2 << QList<int>{20, 22} << false << true;
        QTest::newRow("N=2, one path heard twice") << 2 << QList<int>{20, 22} << true << false;
        QTest::newRow("N=3, two paths") << 3 << QList<int>{20, 22} << false << false;
        QTest::newRow("N=3, three paths") << 3 << QList<int>{20, 22, 24} << false << true;
        QTest::newRow("N=2, 30 min apart (in W)") << 2 << QList<int>{0, 30} << false << true;
        QTest::newRow("N=2, 31 min apart (beyond W)") << 2 << QList<int>{0, 31} << false << false;
    }
    void opensAtNPaths()
    {
        QFETCH(int, paths);
        QFETCH(QList<int>, minutes);
        QFETCH(bool, samePath);
        QFETCH(bool, opens);
        OpeningDetector d = detector(paths);
        QList<Spot> spots;
        for (int i = 0; i < minutes.size(); ++i) {
            const QString n = QString::number(samePath ? 0 : i);
            spots.prepend(
                spot(minutes[i], QStringLiteral("Q%1TX").arg(n), QStringLiteral("Q%1RX").arg(n)));
        }
        const auto events = d.feed(spots, utcAt(14, 45));
        QCOMPARE(count(events, Opened, true), opens ? 1 : 0);
        QCOMPARE(d.listed().size(), opens ? 1 : 0);
        if (opens) {
            const Opening o = d.listed().constFirst();
            QCOMPARE(o.start, utcAt(14, minutes.first()).toSecsSinceEpoch());
            QCOMPARE(o.paths.size(), paths);
            QVERIFY(o.isOpen());
        }
    }

    // The user's receiver gives a spot first and WSPRnet lists it later, its frequency read a
    // few hertz apart: one path, counted once.
    void aSpotFromTwoSourcesCountsOnce()
    {
        OpeningDetector d = detector(3);
        const auto decoded = [](int minute, const QString &tx, const QString &rx) {
            Decode decode;
            decode.time = utcAt(14, minute);
            decode.txCall = tx;
            decode.rxCall = rx;
            decode.hertz = 50294500;
            decode.km = 1200;
            decode.snr = -10;
            decode.txGrid = QStringLiteral("IO91");
            decode.rxGrid = QStringLiteral("JN45");
            return receivedSpot(decode).spot.withSource(SpotSource::Wsjtx);
        };
        QVERIFY(d.feed({decoded(22, "Q2A", "Q2B"), decoded(20, "Q1A", "Q1B")}, utcAt(14, 23))
                    .isEmpty());
        QVERIFY(d.feed({spot(22, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")}, utcAt(14, 25)).isEmpty());
        QCOMPARE(count(d.feed({spot(24, "Q3A", "Q3B")}, utcAt(14, 25)), Opened, true), 1);
        QCOMPARE(d.listed().constFirst().paths.size(), 3);
    }

    // Open while paths keep coming; ends W minutes after the last one, by the clock.
    void closesWMinutesAfterTheLastPath()
    {
        OpeningDetector d = detector();
        QCOMPARE(count(d.feed({spot(22, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")}, utcAt(14, 23)),
                       Opened, true),
                 1);
        // A third path 25 minutes on keeps it open and adds to it, with no new announcement.
        auto events = d.feed({spot(47, "Q3A", "Q3B", 1850, -3)}, utcAt(14, 48));
        QVERIFY(events.isEmpty());
        QCOMPARE(d.listed().constFirst().paths.size(), 3);
        QVERIFY(d.advance(utcAt(15, 16, 59)).isEmpty());
        events = d.advance(utcAt(15, 17));
        QCOMPARE(count(events, Closed, true), 1);
        const Opening o = events.constFirst().opening;
        QCOMPARE(o.closedText(), QStringLiteral("6 m IO-JN closed at 15:17 UTC after 57 min"));
        QVERIFY(!d.listed().constFirst().isOpen());
        // Listed for a day after its end, then forgotten.
        d.advance(utcAt(15, 17).addSecs(24 * 3600));
        QCOMPARE(d.listed().size(), 1);
        d.advance(utcAt(15, 18).addSecs(24 * 3600));
        QVERIFY(d.listed().isEmpty());
    }

    void announcementText()
    {
        OpeningDetector d = detector(5);
        QList<Spot> spots = {spot(20, "Q3A", "Q3B", 1200, -8), spot(22, "Q4A", "Q4B", 1850, -12),
                             spot(24, "Q5A", "Q5B", 1300, -2), spot(26, "Q6A", "Q6B", 900, -20)};
        spots << Spot::fromLine(
            openingSpot(spotTimeText(14, 20), "Q1ABC", "JN45", "Q2XYZ", "IO91", 1850, -5));
        const auto events = d.feed(spots, utcAt(14, 27));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.constFirst().opening.openedText(),
                 QStringLiteral("6 m open IO-JN since 14:20 UTC: 5 paths, best 1,850 km "
                                "Q1ABC-Q2XYZ"));
        QCOMPARE(events.constFirst().opening.bestSnr(), -2);
    }

    // Both directions and both orders of the grids make one pair; other fields another.
    void regionPairsAreUnordered()
    {
        OpeningDetector d = detector(3);
        const QList<Spot> spots = {spot(20, "Q1A", "Q1B", 1200, -10, "IO91", "JN45"),
                                   spot(21, "Q2A", "Q2B", 1200, -10, "jn33", "io80"),
                                   spot(22, "Q3A", "Q3B", 1200, -10, "JN45wm", "IO91aa"),
                                   spot(23, "Q4A", "Q4B", 1200, -10, "IO91", "JO01")};
        const auto events = d.feed(spots, utcAt(14, 25));
        QCOMPARE(count(events, Opened, true), 1);
        QCOMPARE(events.constFirst().opening.regions, QStringLiteral("IO-JN"));
        QCOMPARE(regionPair(u"JN", u"IO"), regionPair(u"IO", u"JN"));
    }

    // Which paths count: the VHF window on 6 m and up, the far distance below, the SNR
    // threshold where set.
    void pathRules_data()
    {
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<int>("km");
        QTest::addColumn<int>("snr");
        QTest::addColumn<int>("minSnr");
        QTest::addColumn<bool>("counts");
        const int none = -999;
        QTest::newRow("6 m below the window") << "50.294512" << 499 << 0 << none << false;
        QTest::newRow("6 m window's low end") << "50.294512" << 500 << 0 << none << true;
        QTest::newRow("6 m window's high end") << "50.294512" << 2500 << 0 << none << true;
        QTest::newRow("6 m above the window") << "50.294512" << 2501 << 0 << none << false;
        QTest::newRow("2 m in the window") << "144.490500" << 800 << 0 << none << true;
        QTest::newRow("20 m at 1,200 km: not far") << "14.097100" << 1200 << 0 << none << false;
        QTest::newRow("20 m below far") << "14.097100" << 4999 << 0 << none << false;
        QTest::newRow("20 m at far") << "14.097100" << 5000 << 0 << none << true;
        QTest::newRow("10 m beyond far") << "28.126100" << 9000 << 0 << none << true;
        QTest::newRow("SNR at threshold") << "50.294512" << 800 << -5 << -5 << true;
        QTest::newRow("SNR below threshold") << "50.294512" << 800 << -6 << -5 << false;
        QTest::newRow("far band, SNR below") << "14.097100" << 6000 << -20 << -5 << false;
    }
    void pathRules()
    {
        QFETCH(QString, mhz);
        QFETCH(int, km);
        QFETCH(int, snr);
        QFETCH(int, minSnr);
        QFETCH(bool, counts);
        OpeningDetector d = detector();
        OpeningRules rules = vhfRules();
        if (minSnr != -999)
            rules.minSnr = minSnr;
        d.setRules(rules);
        const auto events = d.feed({spot(21, "Q2A", "Q2B", km, snr, "IO91", "JN45", mhz),
                                    spot(20, "Q1A", "Q1B", km, snr, "IO91", "JN45", mhz)},
                                   utcAt(14, 22));
        QCOMPARE(count(events, Opened, true), counts ? 1 : 0);
    }

    // The window open upwards when its maximum lies below its minimum, as the grid has it.
    void windowOpenUpwards()
    {
        OpeningRules rules = vhfRules();
        rules.vhfMaxKm = 0;
        QVERIFY(rules.qualifies(50, 9000, 0));
        QVERIFY(!rules.qualifies(50, 499, 0));
    }

    // Fetches overlap: a spot brought again counts once, and an opening is told once.
    void overlappingFetchesCountOnce()
    {
        OpeningDetector d = detector(3);
        const QList<Spot> first = {spot(21, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")};
        QVERIFY(d.feed(first, utcAt(14, 22)).isEmpty());
        QVERIFY(d.feed(first, utcAt(14, 24)).isEmpty());
        QList<Spot> second = first;
        second.prepend(spot(25, "Q3A", "Q3B"));
        QCOMPARE(count(d.feed(second, utcAt(14, 26)), Opened, true), 1);
        second.prepend(spot(27, "Q4A", "Q4B"));
        QVERIFY(d.feed(second, utcAt(14, 28)).isEmpty());
        QCOMPARE(d.listed().constFirst().paths.size(), 4);
    }

    // Paths pair by their own times, not by the clock's: a path already out of the window
    // when the clock stepped on still pairs with a late spot of the same pair heard within W
    // of it (a replay of the same spots finds that opening too), and the opening is found
    // over already. Calls differing only in case, or by "ß" and "SS", are one path.
    void pathsPairByTheirOwnTimes()
    {
        OpeningDetector d = detector();
        QVERIFY(d.feed({spot(0, "Q1AAA", "Q2BBB")}, utcAt(14, 40)).isEmpty());
        const auto late =
            d.feed({spot(5, "Q1CCC", "Q2DDD", 1200, -10, "IO92", "JN46")}, utcAt(14, 42));
        QCOMPARE(count(late, Opened, true), 1);
        QCOMPARE(count(late, Closed, true), 1);
        QCOMPARE(d.listed().size(), 1);
        const Opening over = d.listed().constFirst();
        QCOMPARE(over.start, utcAt(14, 0).toSecsSinceEpoch());
        QCOMPARE(over.end, utcAt(14, 35).toSecsSinceEpoch());
        // A spot more than W after the last is of another episode.
        QVERIFY(d.feed({spot(36, "Q1EEE", "Q2FFF")}, utcAt(14, 44)).isEmpty());
        QCOMPARE(d.listed().size(), 1);

        OpeningDetector same = detector();
        QVERIFY(
            same.feed({spot(20, "q1ß", "Q2B"), spot(21, "Q1SS", "q2b")}, utcAt(14, 22)).isEmpty());
        const auto events = same.feed({spot(22, "Q3A", "Q3B")}, utcAt(14, 23));
        QCOMPARE(count(events, Opened, true), 1);
        QCOMPARE(same.listed().constFirst().paths.size(), 2);
    }

    // At most `limit` starts an hour over all openings; each opening still listed.
    void hourlyLimit()
    {
        OpeningDetector d = detector(2, 30, 2);
        const QStringList grids = {"JN45", "JO01", "IN80", "KN34"};
        int announced = 0;
        for (int i = 0; i < grids.size(); ++i) {
            const auto events = d.feed(
                {spot(20 + i, QStringLiteral("Q%1A").arg(i), "QRA1", 1200, -10, "IO91", grids[i]),
                 spot(20 + i, QStringLiteral("Q%1B").arg(i), "QRB1", 1200, -10, "IO91", grids[i])},
                utcAt(14, 21 + i));
            announced += count(events, Opened, true);
        }
        QCOMPARE(announced, 2);
        QCOMPARE(d.listed().size(), 4);
        // An hour after the first announcement there is room again.
        const auto later = d.feed({spot(59, "Q9A", "QRA1", 1200, -10, "IO91", "JM08"),
                                   spot(59, "Q9B", "QRB1", 1200, -10, "IO91", "JM08")},
                                  utcAt(15, 21));
        QCOMPARE(count(later, Opened, true), 1);
        // The first four ended meanwhile; a held-back opening's end is not logged either.
        QCOMPARE(count(later, Closed, true), 2);
        QCOMPARE(count(later, Closed, false), 2);
        QCOMPARE(count(d.advance(utcAt(16, 30)), Closed, true), 1);
    }

    // The history read at start finds the opening under way without announcing it; later
    // paths extend it quietly and its end is logged.
    void restartDuringAnOpening()
    {
        OpeningDetector d = detector();
        QList<BandPath> history;
        for (const Spot &heard : {spot(20, "Q1A", "Q1B"), spot(21, "Q2A", "Q2B")})
            history << *OpeningDetector::pathOf(heard);
        const auto primed = d.feedPaths(history, utcAt(14, 30), true);
        QCOMPARE(count(primed, Opened, false), 1);
        QCOMPARE(count(primed, Opened, true), 0);
        // The first fetch after the restart brings the same spots and a new path.
        QVERIFY(d.feed({spot(29, "Q3A", "Q3B"), spot(21, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")},
                       utcAt(14, 31))
                    .isEmpty());
        QCOMPARE(count(d.advance(utcAt(15, 0)), Closed, true), 1);
    }

    // Which openings are announced: with announcing on ("Alerts" ticked) and on a chosen
    // band only; each is found and listed either way.
    void announcedOnChosenBandsWithAlerts_data()
    {
        QTest::addColumn<QString>("mhz");
        QTest::addColumn<bool>("announcing");
        QTest::addColumn<bool>("told");
        QTest::newRow("6 m, chosen") << "50.294512" << true << true;
        QTest::newRow("6 m, Alerts unticked") << "50.294512" << false << false;
        QTest::newRow("20 m, not chosen") << "14.097100" << true << false;
        QTest::newRow("2 m, chosen") << "144.490500" << true << true;
    }
    void announcedOnChosenBandsWithAlerts()
    {
        QFETCH(QString, mhz);
        QFETCH(bool, announcing);
        QFETCH(bool, told);
        OpeningDetector d;
        d.setSettings({2, 30, 6, openingBandsOf(u"10 m,6 m,4 m,2 m,70 cm")});
        OpeningRules rules = vhfRules();
        rules.farKm = 1000;
        d.setRules(rules);
        d.setAnnouncing(announcing);
        const auto events = d.feed({spot(22, "Q2A", "Q2B", 1200, -10, "IO91", "JN45", mhz),
                                    spot(20, "Q1A", "Q1B", 1200, -10, "IO91", "JN45", mhz)},
                                   utcAt(14, 23));
        QCOMPARE(count(events, Opened, true), told ? 1 : 0);
        QCOMPARE(d.listed().size(), 1);
        QCOMPARE(d.listed().constFirst().announced, told);
        // An end is told only of an opening whose start was.
        QCOMPARE(count(d.advance(utcAt(15, 0)), Closed, true), told ? 1 : 0);
    }

    // The hourly limit counts each band's starts: a full 10 m hour holds back no 6 m opening.
    void hourlyLimitPerBand()
    {
        OpeningDetector d = detector(2, 30, 1);
        OpeningRules rules = vhfRules();
        rules.farKm = 1000;
        d.setRules(rules);
        const auto pair = [](int minute, const QString &rxGrid, const QString &mhz) {
            return QList<Spot>{spot(minute, "Q1A", "Q1B", 1200, -10, "IO91", rxGrid, mhz),
                               spot(minute, "Q2A", "Q2B", 1200, -10, "IO91", rxGrid, mhz)};
        };
        QCOMPARE(count(d.feed(pair(20, "JN45", "28.126100"), utcAt(14, 21)), Opened, true), 1);
        QCOMPARE(count(d.feed(pair(22, "JO01", "28.126100"), utcAt(14, 23)), Opened, true), 0);
        QCOMPARE(count(d.feed(pair(24, "JN45", "50.294512"), utcAt(14, 25)), Opened, true), 1);
        QCOMPARE(d.listed().size(), 3);
    }

    // A restart in the middle of an opening, without the history: the run before's told
    // openings (as stored) keep it from being told again, its end is told once, and the
    // band's hourly count goes on.
    void toldOpeningsOutliveARestart()
    {
        OpeningDetector before = detector(2, 30, 2);
        QCOMPARE(count(before.feed({spot(22, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")}, utcAt(14, 23)),
                       Opened, true),
                 1);
        before.feed({spot(26, "Q3A", "Q3B")}, utcAt(14, 27));
        const QString stored = toldOpeningsText(before.told());
        QCOMPARE(stored, QStringLiteral("6 m,IO-JN,%1,%2,%3,0")
                             .arg(utcAt(14, 20).toSecsSinceEpoch())
                             .arg(utcAt(14, 26).toSecsSinceEpoch())
                             .arg(utcAt(14, 23).toSecsSinceEpoch()));
        QCOMPARE(toldOpeningsOf(stored), before.told());
        QVERIFY(toldOpeningsOf(u"6 m,IO-JN,x,1,2,0;;garbage;20 m,IO-JN,1,2,3,1").size() == 1);

        OpeningDetector after = detector(2, 30, 2);
        after.restoreTold(toldOpeningsOf(stored));
        // The first fetch after the start brings the listing again, and a new path.
        const auto again = after.feed({spot(30, "Q4A", "Q4B"), spot(26, "Q3A", "Q3B"),
                                       spot(22, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")},
                                      utcAt(14, 31));
        QCOMPARE(count(again, Opened, true), 0);
        QCOMPARE(after.listed().size(), 1);
        QVERIFY(after.listed().constFirst().announced);
        QCOMPARE(after.told().constFirst().last, utcAt(14, 30).toSecsSinceEpoch());
        // One more 6 m start fits the hour's two; the third does not.
        const auto other = [](int minute, const QString &rxGrid) {
            return QList<Spot>{spot(minute, "Q5A", "Q5B", 1200, -10, "IO91", rxGrid),
                               spot(minute, "Q6A", "Q6B", 1200, -10, "IO91", rxGrid)};
        };
        QCOMPARE(count(after.feed(other(32, "JO01"), utcAt(14, 33)), Opened, true), 1);
        QCOMPARE(count(after.feed(other(34, "IN80"), utcAt(14, 35)), Opened, true), 0);
        const auto ended = after.advance(utcAt(15, 0, 0));
        QCOMPARE(count(ended, Closed, true), 1);
        QVERIFY(toldOpeningsOf(toldOpeningsText(after.told())).constFirst().ended);
    }

    // A spot dated ahead of the clock (2100) neither joins nor holds an opening open: it ends
    // by its last real path, and later paths make a new one, told. A spot a few minutes ahead
    // (clocks differ) counts.
    void spotsFromTheFutureHoldNothingOpen()
    {
        OpeningDetector d = detector();
        QCOMPARE(count(d.feed({spot(22, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")}, utcAt(14, 23)),
                       Opened, true),
                 1);
        const Spot future = Spot::fromLine(openingSpot(QStringLiteral("2100-01-01 00:00"), "Q3A",
                                                       "IO91", "Q3B", "JN45", 1200, -5));
        d.feed({future, spot(31, "Q4A", "Q4B")}, utcAt(14, 24));
        QCOMPARE(d.listed().constFirst().paths.size(), 3);
        QCOMPARE(d.listed().constFirst().last, utcAt(14, 31).toSecsSinceEpoch());
        QCOMPARE(count(d.advance(utcAt(15, 1)), Closed, true), 1);
        const auto later = d.feed({Spot::fromLine(openingSpot(spotTimeText(15, 12), "Q6A", "IO91",
                                                              "Q6B", "JN45", 1200, -5)),
                                   Spot::fromLine(openingSpot(spotTimeText(15, 10), "Q5A", "IO91",
                                                              "Q5B", "JN45", 1200, -5)),
                                   future},
                                  utcAt(15, 13));
        QCOMPARE(count(later, Opened, true), 1);
        QCOMPARE(d.listed().size(), 2);
        QVERIFY(d.listed().constFirst().isOpen());
    }

    // An opening found already W old while a fetch's spots go in (a first fetch, the history)
    // and kept open by a later spot of the same fetch is under way: it ends W after that spot,
    // and its end is told once, then (the run before could not tell it, for it had not ended).
    void foundOverButKeptOpenBySameFetch_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::newRow("a fetch") << false;
        QTest::newRow("the history at start") << true;
    }
    void foundOverButKeptOpenBySameFetch()
    {
        QFETCH(bool, quiet);
        OpeningDetector d = detector(2, 10);
        const auto events =
            d.feed({spot(35, "Q3A", "Q3B"), spot(28, "Q2A", "Q2B"), spot(25, "Q1A", "Q1B")},
                   utcAt(14, 40), quiet);
        QCOMPARE(count(events, Opened, !quiet), 1);
        QCOMPARE(count(events, Closed, true) + count(events, Closed, false), 0);
        QVERIFY(d.listed().constFirst().isOpen());
        QCOMPARE(d.listed().constFirst().paths.size(), 3);
        QVERIFY(d.advance(utcAt(14, 44, 59)).isEmpty());
        const auto ended = d.advance(utcAt(14, 45));
        QCOMPARE(count(ended, Closed, true), 1);
        QCOMPARE(ended.constFirst().opening.closedText(),
                 QStringLiteral("6 m IO-JN closed at 14:45 UTC after 20 min"));
    }

    // A spot dated a little ahead of the clock, beyond an opening's window, ends nothing: the
    // clock does, and a late upload within W still joins.
    void aSpotAheadOfTheClockEndsNothing()
    {
        OpeningDetector d = detector(2, 10);
        QCOMPARE(count(d.feed({spot(4, "Q2A", "Q2B"), spot(2, "Q1A", "Q1B")}, utcAt(14, 6)), Opened,
                       true),
                 1);
        QVERIFY(d.feed({spot(19, "Q3A", "Q3B")}, utcAt(14, 10)).isEmpty());
        QVERIFY(d.listed().constLast().isOpen());
        QVERIFY(d.feed({spot(8, "Q4A", "Q4B")}, utcAt(14, 12)).isEmpty());
        QVERIFY(d.advance(utcAt(14, 17, 59)).isEmpty());
        const auto ended = d.advance(utcAt(14, 18));
        QCOMPARE(count(ended, Closed, true), 1);
        QCOMPARE(ended.constFirst().opening.paths.size(), 3);
    }

    // Whether a new opening's start is told is decided as the whole fetch leaves it: a told
    // opening of the run before is known by the fetch's later paths too (the first fetch after
    // a restart brings the listing's older spots first).
    void toldOpeningKnownByTheWholeFetch()
    {
        OpeningDetector after = detector(2, 10);
        after.restoreTold(
            {{QStringLiteral("6 m"), QStringLiteral("IO-JN"), utcAt(14, 40).toSecsSinceEpoch(),
              utcAt(14, 50).toSecsSinceEpoch(), utcAt(14, 41).toSecsSinceEpoch(), false}});
        QList<Spot> listing;
        for (const int minute : {50, 46, 38, 30, 22, 20})
            listing << spot(minute, QStringLiteral("Q%1A").arg(minute), "Q1B");
        const auto again = after.feed(listing, utcAt(14, 52));
        QCOMPARE(count(again, Opened, true), 0);
        QCOMPARE(count(again, Opened, false), 1);
        QVERIFY(after.listed().constFirst().announced);
        QCOMPARE(after.told().size(), 1);
        QCOMPARE(after.told().constFirst().start, utcAt(14, 20).toSecsSinceEpoch());
    }

    // With room for one start, the opening that formed first is told: here the one whose
    // second path came at 14:05, not the one a late 14:03 spot made of a path heard at 14:10.
    void hourlyLimitTellsTheFirstFormed()
    {
        OpeningDetector d = detector(2, 10, 1);
        QVERIFY(d.feed({spot(10, "Q1A", "Q1B")}, utcAt(14, 11)).isEmpty());
        const auto both =
            d.feed({spot(5, "Q4A", "Q4B", 1200, -10, "IO91", "JO01"), spot(3, "Q2A", "Q2B"),
                    spot(2, "Q3A", "Q3B", 1200, -10, "IO91", "JO01")},
                   utcAt(14, 12));
        QCOMPARE(count(both, Opened, true), 1);
        QCOMPARE(count(both, Opened, false), 1);
        for (const OpeningDetector::Event &event : both)
            QCOMPARE(event.announce, event.opening.regions == QStringLiteral("IO-JO"));
    }

    // A late spot between two older openings of a pair, within W of both, makes them one,
    // however many openings of the pair came after; ended, it stays ended, with no new event.
    void aLateSpotJoinsAnyOpeningsOfItsPair()
    {
        OpeningDetector d = detector(2, 10);
        const auto burst = [](int minute) {
            return QList<Spot>{spot(minute + 2, QStringLiteral("Q%1A").arg(minute + 2), "Q1B"),
                               spot(minute, QStringLiteral("Q%1A").arg(minute), "Q1B")};
        };
        for (const int minute : {0, 20, 40}) {
            QCOMPARE(count(d.feed(burst(minute), utcAt(14, minute + 3)), Opened, true), 1);
            d.advance(utcAt(14, minute + 4));
        }
        QVERIFY(d.feed({spot(11, "Q11A", "Q1B")}, utcAt(14, 44)).isEmpty());
        const QList<Opening> listed = d.listed();
        QCOMPARE(listed.size(), 2);
        const Opening &joined = listed.constLast();
        QCOMPARE(joined.start, utcAt(14, 0).toSecsSinceEpoch());
        QCOMPARE(joined.last, utcAt(14, 22).toSecsSinceEpoch());
        QCOMPARE(joined.end, utcAt(14, 32).toSecsSinceEpoch());
        QCOMPARE(joined.paths.size(), 5);
        QVERIFY(d.advance(utcAt(14, 45)).isEmpty());
    }

    void midpointsAndFields()
    {
        QCOMPARE(maidenheadField(u"io91wm"), QStringLiteral("IO"));
        QVERIFY(maidenheadField(u"+23").isEmpty());
        const auto place = locatorPlace(u"JO01");
        QVERIFY(place);
        QCOMPARE(place->first, 51.5);
        QCOMPARE(place->second, 1.0);
        const auto mid = greatCircleMidpoint({0, 0}, {0, 90});
        QVERIFY(qAbs(mid.first) < 1e-9 && qAbs(mid.second - 45) < 1e-9);
        OpeningDetector d = detector();
        d.feed({spot(21, "Q2A", "Q2B"), spot(20, "Q1A", "Q1B")}, utcAt(14, 22));
        QVERIFY(d.listed().constFirst().paths.constFirst().midpoint);
        QCOMPARE(groupedNumber(1850), QStringLiteral("1,850"));
        QCOMPARE(groupedNumber(12345678), QStringLiteral("12,345,678"));
    }
};

QTEST_GUILESS_MAIN(TestOpeningDetector)
#include "tst_opening_detector.moc"
