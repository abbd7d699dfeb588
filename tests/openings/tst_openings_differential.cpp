// Live detection against Replay: one sequence of spots, fed as a running copy meets it (fetches
// two minutes apart, each a listing of the last hour and a half of what reporters have
// uploaded by then, some of them minutes late, and the clock's minute steps between) and as a
// replay of the same spots (the history in five-minute steps, in the order heard), must give
// the same openings: the same bands, fields, starts, ends and paths, also with uploads later
// than W.
#include "opening_spots.h"
#include "openings/opening_detector.h"
#include "openings/replay.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace spotmira;
using namespace spotmira::testing;

namespace {

constexpr qint64 Minute = 60;
const qint64 Start = utcAt(12, 0).toSecsSinceEpoch();
constexpr qint64 Span = 6 * 3600;

struct HeardSpot {
    qint64 time = 0;
    // When its reporter uploaded it: from then on fetches bring it.
    qint64 uploaded = 0;
    QString line;
};

QString timeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Bursts of 6 m paths between a few pairs of fields (calls from small pools, so that paths
// are heard again; a station keeps its grid), lone paths between them, and spots that fail
// the rules; each uploaded up to `latest` minutes after it was heard.
QList<HeardSpot> spotSequence(quint32 seed, int latest)
{
    QRandomGenerator random(seed);
    const QStringList grids = {"IO91", "JN45", "JO01", "IN80", "KN34", "JN18", "IO83"};
    QList<HeardSpot> spots;
    const auto add = [&](qint64 time, const QString &tx, const QString &txGrid, const QString &rx,
                         const QString &rxGrid, int km) {
        const int snr = int(random.bounded(30)) - 25;
        const qint64 late = qint64(random.bounded(latest + 1)) * Minute + random.bounded(50);
        spots << HeardSpot{time, time + late,
                           openingSpot(timeText(time), tx, txGrid, rx, rxGrid, km, snr)};
    };
    const auto slot = [&random](qint64 from, qint64 length) {
        return from + qint64(random.bounded(int(length / 120))) * 120;
    };
    for (int burst = 0; burst < 14; ++burst) {
        const QString a = grids.at(int(random.bounded(int(grids.size()))));
        const QString b = grids.at(int(random.bounded(int(grids.size()))));
        const qint64 from = slot(Start, Span - 3600);
        const qint64 length = (5 + random.bounded(80)) * Minute;
        const int count = 1 + int(random.bounded(12));
        for (int i = 0; i < count; ++i)
            add(slot(from, length), QStringLiteral("Q%1T%2").arg(random.bounded(6)).arg(a), a,
                QStringLiteral("Q%1R%2").arg(random.bounded(6)).arg(b), b,
                600 + int(random.bounded(1400)));
    }
    for (int i = 0; i < 40; ++i) {
        const QString a = grids.at(int(random.bounded(int(grids.size()))));
        const QString b = grids.at(int(random.bounded(int(grids.size()))));
        const bool fails = random.bounded(3) == 0;
        add(slot(Start, Span), QStringLiteral("Q%1L%2").arg(random.bounded(20)).arg(a), a,
            QStringLiteral("Q%1M%2").arg(random.bounded(20)).arg(b), b,
            fails ? 100 + int(random.bounded(300)) : 600 + int(random.bounded(1400)));
    }
    return spots;
}

RefreshSettings sixMetres()
{
    RefreshSettings s;
    s.band = QStringLiteral("6");
    s.vhfControlsShown = true;
    s.vhfDistMode = true;
    s.minDistanceSlider = 10; // 500 km
    s.maxDistanceSlider = 50; // 2,500 km
    s.linesMax = 50;
    s.intervalMinutes = 5;
    return s;
}

// An opening as both runs must list it.
QString described(const Opening &o)
{
    QStringList paths;
    for (const OpeningPath &path : o.paths)
        paths << QStringLiteral("%1>%2@%3").arg(path.tx, path.rx, timeText(path.time));
    paths.sort();
    return QStringLiteral("%1 %2 %3..%4 end %5: %6")
        .arg(o.band, o.regions, timeText(o.start), timeText(o.last),
             o.end ? timeText(*o.end) : QStringLiteral("open"), paths.join(QLatin1Char(' ')));
}

QStringList describedAll(const QList<Opening> &openings)
{
    QStringList all;
    for (const Opening &o : openings)
        all << described(o);
    all.sort();
    return all;
}

} // namespace

class TestOpeningsDifferential : public QObject {
    Q_OBJECT
private slots:
    void liveAndReplayFindTheSameOpenings_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("latest");
        QTest::addColumn<int>("minutes");
        for (quint32 seed = 1; seed <= 20; ++seed) {
            QTest::addRow("seed %u, uploads in time", seed) << seed << 1 << 30;
            QTest::addRow("seed %u, uploads up to 12 min late", seed) << seed << 12 << 30;
            QTest::addRow("seed %u, W 10 min, uploads up to 8 min late", seed) << seed << 8 << 10;
            QTest::addRow("seed %u, W 10 min, uploads up to 25 min late", seed) << seed << 25 << 10;
        }
    }
    void liveAndReplayFindTheSameOpenings()
    {
        QFETCH(quint32, seed);
        QFETCH(int, latest);
        QFETCH(int, minutes);
        const QList<HeardSpot> spots = spotSequence(seed, latest);
        const RefreshSettings settings = sixMetres();
        const OpeningDetector::Settings openings{2, minutes, 6, std::nullopt};
        const qint64 end = Start + Span + 3 * 3600;

        // Live: the first fetch comes 40 minutes in and brings what came before it at once.
        OpeningDetector live;
        live.setSettings(openings);
        live.setRules(openingRulesOf(settings));
        for (qint64 fetch = Start + 40 * Minute; fetch <= end; fetch += 2 * Minute) {
            QList<const HeardSpot *> listing;
            for (const HeardSpot &spot : spots) {
                if (spot.uploaded <= fetch && spot.time >= fetch - 90 * Minute)
                    listing << &spot;
            }
            std::stable_sort(
                listing.begin(), listing.end(),
                [](const HeardSpot *a, const HeardSpot *b) { return a->time > b->time; });
            QList<Spot> fetched;
            for (const HeardSpot *spot : listing)
                fetched << Spot::fromLine(spot->line);
            live.feed(fetched, QDateTime::fromSecsSinceEpoch(fetch, Qt::UTC));
            live.advance(QDateTime::fromSecsSinceEpoch(fetch + Minute, Qt::UTC));
        }

        // Replay: the history, oldest first, in steps of the update interval.
        QList<HeardSpot> history = spots;
        std::stable_sort(history.begin(), history.end(),
                         [](const HeardSpot &a, const HeardSpot &b) { return a.time < b.time; });
        Replay replay(settings, openings);
        ReplaySteps steps({settings.band, Start, end, settings.intervalMinutes}, replay);
        for (const HeardSpot &spot : std::as_const(history))
            steps.add(Spot::fromLine(spot.line), spot.time);
        steps.flush();
        replay.finish(QDateTime::fromSecsSinceEpoch(end, Qt::UTC));

        const QStringList replayed = describedAll(replay.detector().listed());
        QVERIFY(!replayed.isEmpty());
        QCOMPARE(describedAll(live.listed()), replayed);
    }
};

QTEST_GUILESS_MAIN(TestOpeningsDifferential)
#include "tst_openings_differential.moc"
