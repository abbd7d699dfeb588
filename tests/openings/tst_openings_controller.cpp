// The openings controller without a window: fetches and the history read at start go to the
// detector in the right order, each opening is told once and its end logged once.
#include "acquisition/acquisition.h"
#include "history/history_spot.h"
#include "opening_spots.h"
#include "openings/openings_controller.h"
#include "platform/clock.h"

#include <QSignalSpy>
#include <QTest>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

// The detector's work queued so far has come back to this thread.
bool idle(const OpeningsController &openings)
{
    return QTest::qWaitFor([&openings] { return !openings.isBusy(); }, 10000);
}

FetchResult fetchOf(const SpotList &spots, bool ok = true)
{
    FetchResult result;
    result.ok = ok;
    result.band = QStringLiteral("6");
    result.spots = sharedSpotsOf(spots);
    return result;
}

HistorySpot stored(const QString &line)
{
    return *historySpotOf(Spot::fromLine(line), SpotSource::Wsprnet);
}

OpeningRules vhfWindow(std::optional<int> minSnr = std::nullopt)
{
    OpeningRules rules;
    rules.vhfMinKm = 500;
    rules.vhfMaxKm = 2500;
    rules.minSnr = minSnr;
    return rules;
}

// Two paths of one region pair a few minutes apart: an opening at the default settings.
SpotList twoPaths(const QString &txGrid, const QString &rxGrid, int hour, int minute)
{
    return {openingSpot(spotTimeText(hour, minute + 4), QStringLiteral("Q1AA"), txGrid,
                        QStringLiteral("Q2BB"), rxGrid, 1500, -5),
            openingSpot(spotTimeText(hour, minute), QStringLiteral("Q3CC"), txGrid,
                        QStringLiteral("Q4DD"), rxGrid, 1600, -8)};
}

} // namespace

class OpeningsControllerTest : public QObject {
    Q_OBJECT
private slots:
    void restartDoesNotAnnounceAgain()
    {
        FixedClock clock(utcAt(14, 20));
        OpeningsController openings(clock);
        openings.setRules([] { return vhfWindow(); });
        QSignalSpy announced(&openings, &OpeningsController::announce);

        // An opening under way when the program stopped: in the history and in the first
        // fetch, which comes before the history is read and waits for it.
        const SpotList underWay = twoPaths(QStringLiteral("IO91"), QStringLiteral("JN45"), 14, 5);
        openings.onFetch(fetchOf(underWay));
        QVERIFY(idle(openings));
        QVERIFY(!openings.isPrimed());
        openings.prime({stored(underWay.at(0)), stored(underWay.at(1))});
        QVERIFY(idle(openings));
        QVERIFY(openings.isPrimed());
        QCOMPARE(announced.size(), 0);
        QCOMPARE(openings.listed().size(), 1);
        QVERIFY(openings.listed().first().isOpen());

        // A further path of it is no news; a new region pair is, once.
        clock.setLocal(utcAt(14, 30));
        openings.onFetch(fetchOf(
            {openingSpot(spotTimeText(14, 28), QStringLiteral("Q5EE"), QStringLiteral("IO83"),
                         QStringLiteral("Q6FF"), QStringLiteral("JN58"), 1400, -3)}));
        QVERIFY(idle(openings));
        QCOMPARE(announced.size(), 0);
        const SpotList fresh = twoPaths(QStringLiteral("FN31"), QStringLiteral("EM12"), 14, 22);
        openings.onFetch(fetchOf(fresh));
        QVERIFY(idle(openings));
        openings.onFetch(fetchOf(fresh));
        QVERIFY(idle(openings));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(
            announced.first().first().toString(),
            QStringLiteral("6 m open EM-FN since 14:22 UTC: 2 paths, best 1,600 km Q3CC-Q4DD"));
    }

    void endLoggedOnce()
    {
        FixedClock clock(utcAt(14, 20));
        OpeningsController openings(clock);
        openings.setRules([] { return vhfWindow(); });
        const SpotList known = twoPaths(QStringLiteral("IO91"), QStringLiteral("JN45"), 14, 0);
        openings.prime({stored(known.at(0)), stored(known.at(1))});
        QVERIFY(idle(openings));
        QSignalSpy closed(&openings, &OpeningsController::closed);
        QSignalSpy changed(&openings, &OpeningsController::changed);
        openings.onFetch(fetchOf(twoPaths(QStringLiteral("FN31"), QStringLiteral("EM12"), 14, 10)));
        QVERIFY(idle(openings));

        // Each ends 30 minutes after its last path (14:04 and 14:14) and is logged once: the
        // one read from the history too, as the run before announced it.
        clock.setLocal(utcAt(14, 40));
        changed.clear();
        openings.advance();
        QVERIFY(idle(openings));
        openings.advance();
        QVERIFY(idle(openings));
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.last().first().toString(),
                 QStringLiteral("6 m IO-JN closed at 14:34 UTC after 34 min"));
        clock.setLocal(utcAt(14, 45));
        openings.advance();
        QVERIFY(idle(openings));
        openings.advance();
        QVERIFY(idle(openings));
        QCOMPARE(closed.size(), 2);
        QCOMPARE(closed.last().first().toString(),
                 QStringLiteral("6 m EM-FN closed at 14:44 UTC after 34 min"));
        QVERIFY(changed.size() >= 2);
        for (const Opening &opening : openings.listed())
            QVERIFY(!opening.isOpen());
    }

    void failedFetchesIgnoredAndRulesReadEachFetch()
    {
        FixedClock clock(utcAt(14, 20));
        OpeningsController openings(clock);
        std::optional<int> minSnr = 0;
        openings.setRules([&minSnr] { return vhfWindow(minSnr); });
        openings.prime({});
        QVERIFY(idle(openings));
        QSignalSpy announced(&openings, &OpeningsController::announce);
        const SpotList spots = twoPaths(QStringLiteral("FN31"), QStringLiteral("EM12"), 14, 10);

        openings.onFetch(fetchOf(spots, false));

        QVERIFY(idle(openings));
        QCOMPARE(openings.listed().size(), 0);
        // Heard at -5 and -8 dB: below a 0 dB threshold, then counted once it is lowered.
        openings.onFetch(fetchOf(spots));
        QVERIFY(idle(openings));
        QCOMPARE(openings.listed().size(), 0);
        minSnr = -10;
        clock.setLocal(utcAt(14, 21));
        openings.onFetch(fetchOf(spots));
        QVERIFY(idle(openings));
        QCOMPARE(announced.size(), 1);
    }
};

QTEST_GUILESS_MAIN(OpeningsControllerTest)
#include "tst_openings_controller.moc"
