// The opening detector against its plain reference: random sequences of fetches as a running
// copy meets them (listings two minutes apart of the last hour and a half of what reporters
// have uploaded, some minutes late, some dated ahead of the clock; spots that fail the rules;
// several bands and pairs of fields; the clock's minute steps between fetches), restarts that
// keep the told openings, read the history quietly and may change the settings, must give the
// same events, the same openings and the same told openings after every step.
#include "openings/opening_detector.h"
#include "reference/reference_opening_detector.h"
#include "spots/spot.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace spotmira;

namespace {

constexpr qint64 Minute = 60;
const qint64 Start = QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
constexpr qint64 Span = 6 * 3600;

using Event = OpeningDetector::Event;

struct Detectors {
    OpeningDetector production;
    reference::OpeningDetector reference;
};

struct Events {
    QList<Event> production;
    QList<Event> reference;
};

// Every feed of both detectors goes through here: the one place that knows which form of the
// spots each takes.
Events feedBoth(Detectors &d, const QList<Spot> &spots, qint64 now, bool quiet = false)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    return {d.production.feed(spots, at, quiet), d.reference.feed(spots, at, quiet)};
}

Events advanceBoth(Detectors &d, qint64 now)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(now, Qt::UTC);
    return {d.production.advance(at), d.reference.advance(at)};
}

void setUp(Detectors &d, const OpeningDetector::Settings &settings, const OpeningRules &rules,
           bool announcing, const QList<ToldOpening> &told)
{
    d.production.setSettings(settings);
    d.production.setRules(rules);
    d.production.setAnnouncing(announcing);
    d.production.restoreTold(told);
    d.reference.setSettings(settings);
    d.reference.setRules(rules);
    d.reference.setAnnouncing(announcing);
    d.reference.restoreTold(told);
}

QString timeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A time of the sequence as the day after its start and the clock ("1+03:20"), quickly: the
// openings are described after every step.
QString clockText(qint64 seconds)
{
    const qint64 since = seconds - (Start - 12 * 3600);
    const auto two = [](qint64 n) {
        return QString::number(n).rightJustified(2, QLatin1Char('0'));
    };
    return QString::number(since / 86400) + QLatin1Char('+') + two(since % 86400 / 3600) +
           QLatin1Char(':') + two(since % 3600 / 60);
}

QString described(const Opening &o)
{
    QStringList paths;
    for (const OpeningPath &p : o.paths) {
        // To a metre or so, and no "-0".
        const auto degrees = [](double value) {
            return QString::number(double(qRound64(value * 1e5)) / 1e5 + 0.0, 'f', 5);
        };
        const QString mid =
            p.midpoint ? degrees(p.midpoint->first) + QLatin1Char('/') + degrees(p.midpoint->second)
                       : QStringLiteral("-");
        paths << QStringLiteral("%1>%2@%3 %4 km %5 dB %6-%7 %8")
                     .arg(p.tx, p.rx, clockText(p.time))
                     .arg(p.km)
                     .arg(p.snr)
                     .arg(p.txGrid, p.rxGrid, mid);
    }
    paths.sort();
    return QStringLiteral("%1 %2 %3..%4 end %5%6 [%7]")
        .arg(o.band, o.regions, clockText(o.start), clockText(o.last),
             o.end ? clockText(*o.end) : QStringLiteral("open"),
             o.announced ? QStringLiteral(" announced") : QString(),
             paths.join(QStringLiteral(", ")));
}

QStringList describedEvents(const QList<Event> &events)
{
    QStringList all;
    for (const Event &e : events)
        all << QStringLiteral("%1%2 %3").arg(
            e.kind == Event::Kind::Opened ? QStringLiteral("Opened") : QStringLiteral("Closed"),
            e.announce ? QStringLiteral(" (told)") : QString(), described(e.opening));
    all.sort();
    return all;
}

QStringList describedOpenings(const QList<Opening> &openings)
{
    QStringList all;
    for (const Opening &o : openings)
        all << described(o);
    all.sort();
    return all;
}

QStringList describedTold(const QList<ToldOpening> &told)
{
    QStringList all;
    for (const ToldOpening &t : told)
        all << QStringLiteral("%1 %2 %3..%4 told %5%6")
                   .arg(t.band, t.regions, clockText(t.start), clockText(t.last),
                        clockText(t.toldAt), t.ended ? QStringLiteral(" ended") : QString());
    all.sort();
    return all;
}

// The same opening in both, ids aside; the paths in any order, the midpoints to a metre or so.
bool sameOpening(const Opening &a, const Opening &b)
{
    if (a.band != b.band || a.regions != b.regions || a.start != b.start || a.last != b.last ||
        a.end != b.end || a.announced != b.announced || a.paths.size() != b.paths.size())
        return false;
    const auto sorted = [](QList<OpeningPath> paths) {
        std::sort(paths.begin(), paths.end(), [](const OpeningPath &x, const OpeningPath &y) {
            return std::tie(x.tx, x.rx) < std::tie(y.tx, y.rx);
        });
        return paths;
    };
    const QList<OpeningPath> x = sorted(a.paths);
    const QList<OpeningPath> y = sorted(b.paths);
    for (qsizetype i = 0; i < x.size(); ++i) {
        const OpeningPath &p = x[i];
        const OpeningPath &q = y[i];
        if (std::tie(p.time, p.tx, p.txGrid, p.rx, p.rxGrid, p.km, p.snr) !=
                std::tie(q.time, q.tx, q.txGrid, q.rx, q.rxGrid, q.km, q.snr) ||
            p.midpoint.has_value() != q.midpoint.has_value())
            return false;
        if (p.midpoint &&
            (std::abs(p.midpoint->first - q.midpoint->first) > 1e-6 ||
             std::abs(std::remainder(p.midpoint->second - q.midpoint->second, 360)) > 1e-6))
            return false;
    }
    return true;
}

bool byOpening(const Opening &a, const Opening &b)
{
    return std::tie(a.band, a.regions, a.start, a.last) <
           std::tie(b.band, b.regions, b.start, b.last);
}

bool sameOpenings(QList<Opening> a, QList<Opening> b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end(), byOpening);
    std::sort(b.begin(), b.end(), byOpening);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameOpening(a[i], b[i]))
            return false;
    }
    return true;
}

bool sameEvents(QList<Event> a, QList<Event> b)
{
    if (a.size() != b.size())
        return false;
    const auto order = [](const Event &x, const Event &y) {
        if (x.kind != y.kind || x.announce != y.announce)
            return std::pair(x.kind, x.announce) < std::pair(y.kind, y.announce);
        return byOpening(x.opening, y.opening);
    };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].announce != b[i].announce ||
            !sameOpening(a[i].opening, b[i].opening))
            return false;
    }
    return true;
}

// The first difference of two lists, for the failure message.
QString difference(const QString &what, const QStringList &production, const QStringList &reference)
{
    if (production == reference)
        return {};
    QString text = what + QStringLiteral(" differ:\n  production only:");
    for (const QString &line : production) {
        if (!reference.contains(line))
            text += QStringLiteral("\n    ") + line;
    }
    text += QStringLiteral("\n  reference only:");
    for (const QString &line : reference) {
        if (!production.contains(line))
            text += QStringLiteral("\n    ") + line;
    }
    return text;
}

QString compared(const Detectors &d, const Events &events, bool openings = true)
{
    // Described only when they differ: describing every step would take most of the time.
    QString text;
    if (!sameEvents(events.production, events.reference))
        text = difference(QStringLiteral("events"), describedEvents(events.production),
                          describedEvents(events.reference));
    if (text.isEmpty() && openings && !sameOpenings(d.production.listed(), d.reference.listed()))
        text = difference(QStringLiteral("openings"), describedOpenings(d.production.listed()),
                          describedOpenings(d.reference.listed()));
    const auto sortedTold = [](QList<ToldOpening> told) {
        std::sort(told.begin(), told.end(), [](const ToldOpening &a, const ToldOpening &b) {
            return std::tie(a.band, a.regions, a.start, a.last, a.toldAt, a.ended) <
                   std::tie(b.band, b.regions, b.start, b.last, b.toldAt, b.ended);
        });
        return told;
    };
    if (text.isEmpty() && sortedTold(d.production.told()) != sortedTold(d.reference.told()))
        text = difference(QStringLiteral("told openings"), describedTold(d.production.told()),
                          describedTold(d.reference.told()));
    if (text.isEmpty() && d.reference.splits() != 0)
        text = QStringLiteral("the reference split an opening");
    return text;
}

// A spot as the live listing gives it: fourteen cells, the version often only padding.
struct HeardSpot {
    qint64 time = 0;
    // When its reporter uploaded it: from then on fetches bring it.
    qint64 uploaded = 0;
    Spot spot;
};

struct Scenario {
    // How many minutes after it was heard a spot may be uploaded.
    int latest = 1;
    // The share (in %) of spots dated ahead of the clock, up to 14 minutes.
    int ahead = 0;
    int restarts = 0;
    // Every path between two fields on 6 m: one pair's openings follow each other closely.
    bool onePair = false;
};

QString lineOf(QRandomGenerator &random, qint64 time, const QString &tx, const QString &txGrid,
               const QString &mhz, const QString &rx, const QString &rxGrid, const QString &km,
               const QString &snr)
{
    QStringList cells = {timeText(time), tx, mhz, snr, QStringLiteral("0")};
    // A compound call sends no grid: the page leaves the cell empty and the later cells move.
    if (!txGrid.isEmpty())
        cells << txGrid;
    cells << QStringLiteral("+23") << QStringLiteral("0.200") << rx << rxGrid << km
          << QString::number(qRound(km.toInt() / 1.609344)) << QStringLiteral("WSPR-2");
    if (random.bounded(2) == 0)
        cells << QStringLiteral("2.7.0");
    return cells.join(QLatin1Char(',')) + QLatin1Char(',');
}

// Bursts of paths between a few pairs of fields on several bands (calls from small pools, so
// that paths are heard again, written in either case), lone paths, and spots that fail the
// rules or cannot be read.
QList<HeardSpot> spotSequence(QRandomGenerator &random, const Scenario &scenario)
{
    const QStringList grids = scenario.onePair ? QStringList{"IO91", "JN45"}
                                               : QStringList{"IO91", "JN45",   "jo01", "IN80",
                                                             "KN34", "JN18wm", "IO83", "JO22aa"};
    const QStringList mhz = scenario.onePair ? QStringList{"50.294512"}
                                             : QStringList{"50.294512",  "50.294512", "50.294512",
                                                           "144.490500", "28.126100", "14.097100"};
    QList<HeardSpot> spots;
    const auto pick = [&random](const QStringList &list) {
        return list.at(int(random.bounded(int(list.size()))));
    };
    const auto add = [&](qint64 heard, const QString &tx, const QString &txGrid,
                         const QString &frequency, const QString &rx, const QString &rxGrid,
                         int km) {
        const int snr = int(random.bounded(30)) - 25;
        QString kmText = QString::number(km);
        QString snrText = snr > 0 ? QStringLiteral("+%1").arg(snr) : QString::number(snr);
        QString g1 = txGrid;
        QString g2 = rxGrid;
        QString f = frequency;
        // Cells as pages write them now and then: blanks around a number, a frequency with
        // more digits than a double holds.
        if (random.bounded(16) == 0)
            kmText = QChar(0xa0) + kmText;
        if (random.bounded(16) == 0)
            snrText += QChar(0x3000);
        if (random.bounded(16) == 0)
            f += QStringLiteral("0000000000000000");
        // One spot in twelve cannot count: a missing or foreign grid, no band, a number that
        // does not read.
        switch (random.bounded(24)) {
        case 0:
            g1.clear();
            break;
        case 1:
            g2 = QStringLiteral("ZZ99");
            break;
        case 2:
            f = QStringLiteral("99.000000");
            break;
        case 3:
            kmText = QStringLiteral("x1");
            break;
        default:
            break;
        }
        const qint64 late = qint64(random.bounded(scenario.latest + 1)) * Minute;
        qint64 time = heard;
        if (int(random.bounded(100)) < scenario.ahead)
            time += qint64(1 + random.bounded(14)) * Minute;
        // A call in lower case, or with "ß" for its "SS" (one call as upper case makes it).
        QString lower = random.bounded(8) == 0 ? tx.toLower() : tx;
        if (lower.endsWith(QStringLiteral("SS")) && random.bounded(2) == 0)
            lower = lower.chopped(2) + QStringLiteral("ß");
        spots << HeardSpot{
            time, heard + late + random.bounded(50),
            Spot::fromLine(lineOf(random, time, lower, g1, f, rx, g2, kmText, snrText))};
    };
    const auto slot = [&random](qint64 from, qint64 length) {
        return from + qint64(random.bounded(int(std::max<qint64>(1, length / 120)))) * 120;
    };
    const int bursts = 8 + int(random.bounded(10));
    for (int burst = 0; burst < bursts; ++burst) {
        const QString a = pick(grids);
        const QString b = pick(grids);
        const QString f = pick(mhz);
        const bool vhf = f.toDouble() >= 50;
        const qint64 from = slot(Start, Span - 3600);
        const qint64 length = (5 + random.bounded(80)) * Minute;
        const int count = 1 + int(random.bounded(12));
        const QString suffix = random.bounded(3) == 0 ? QStringLiteral("SS") : QString();
        for (int i = 0; i < count; ++i)
            add(slot(from, length),
                QStringLiteral("Q%1T%2%3").arg(random.bounded(5)).arg(a.left(2).toUpper(), suffix),
                a, f, QStringLiteral("Q%1R%2").arg(random.bounded(5)).arg(b.left(2)), b,
                vhf ? 600 + int(random.bounded(1400)) : 1500 + int(random.bounded(5000)));
    }
    for (int i = 0; i < 40; ++i) {
        const QString f = pick(mhz);
        const bool fails = random.bounded(3) == 0;
        add(slot(Start, Span), QStringLiteral("Q%1L").arg(random.bounded(20)), pick(grids), f,
            QStringLiteral("Q%1M").arg(random.bounded(20)), pick(grids),
            fails ? 100 + int(random.bounded(200)) : 600 + int(random.bounded(3000)));
    }
    return spots;
}

OpeningDetector::Settings randomSettings(QRandomGenerator &random)
{
    const int paths[] = {1, 2, 2, 3};
    const int minutes[] = {10, 20, 30, 30, 60};
    const int limits[] = {1, 2, 6};
    OpeningDetector::Settings s;
    s.paths = paths[random.bounded(4)];
    s.minutes = minutes[random.bounded(5)];
    s.hourlyLimit = limits[random.bounded(3)];
    switch (random.bounded(3)) {
    case 0:
        s.bands = QStringList{"10 m", "6 m", "4 m", "2 m", "70 cm"};
        break;
    case 1:
        s.bands = QStringList{"6 m"};
        break;
    default:
        break;
    }
    return s;
}

OpeningRules randomRules(QRandomGenerator &random)
{
    OpeningRules rules;
    rules.vhfMinKm = random.bounded(2) == 0 ? 300 : 500;
    const int maxima[] = {2000, 2500, 0};
    rules.vhfMaxKm = maxima[random.bounded(3)];
    const int far[] = {1000, 2000, 5000};
    rules.farKm = far[random.bounded(3)];
    if (random.bounded(3) == 0)
        rules.minSnr = -15;
    return rules;
}

// The listing a fetch at `now` brings: the last 90 minutes of what was uploaded, newest first.
QList<Spot> listingAt(const QList<HeardSpot> &spots, qint64 now, qint64 span)
{
    QList<const HeardSpot *> listed;
    for (const HeardSpot &spot : spots) {
        if (spot.uploaded <= now && spot.time >= now - span)
            listed << &spot;
    }
    std::stable_sort(listed.begin(), listed.end(),
                     [](const HeardSpot *a, const HeardSpot *b) { return a->time > b->time; });
    QList<Spot> result;
    for (const HeardSpot *spot : std::as_const(listed))
        result << spot->spot;
    return result;
}

// Runs one sequence; gives the first difference, with where it showed, or nothing.
QString runSequence(quint32 seed, const Scenario &scenario)
{
    QRandomGenerator random(seed);
    QList<HeardSpot> spots = spotSequence(random, scenario);
    const qint64 end = Start + Span + 3 * 3600;
    QList<qint64> restarts;
    for (int i = 0; i < scenario.restarts; ++i)
        restarts << Start + 60 * Minute + qint64(random.bounded(int(Span / 120))) * 120;
    std::sort(restarts.begin(), restarts.end());

    auto d = std::make_unique<Detectors>();
    OpeningDetector::Settings settings = randomSettings(random);
    OpeningRules rules = randomRules(random);
    setUp(*d, settings, rules, random.bounded(8) != 0, {});
    // The openings are compared after every fetch, and after the clock steps that changed
    // something (or forgot openings: every hour).
    const auto check = [&](const Events &events, const QString &step, bool openings = true) {
        const QString text = compared(*d, events, openings);
        return text.isEmpty() ? text
                              : QStringLiteral("seed %1, %2 (W %3 min, N %4): %5")
                                    .arg(seed)
                                    .arg(step)
                                    .arg(settings.minutes)
                                    .arg(settings.paths)
                                    .arg(text);
    };
    // The first fetch comes 40 minutes in and brings what came before it at once.
    for (qint64 fetch = Start + 40 * Minute; fetch <= end; fetch += 2 * Minute) {
        if (!restarts.isEmpty() && fetch >= restarts.first()) {
            restarts.removeFirst();
            // A restart: the told openings as stored, perhaps other settings, a pause, and
            // the history of the last 240 minutes read quietly first.
            const QList<ToldOpening> told = toldOpeningsOf(toldOpeningsText(d->production.told()));
            d = std::make_unique<Detectors>();
            if (random.bounded(2) == 0) {
                settings = randomSettings(random);
                rules = randomRules(random);
            }
            setUp(*d, settings, rules, random.bounded(8) != 0, told);
            fetch += qint64(random.bounded(16)) * 2 * Minute;
            if (random.bounded(4) != 0) {
                QList<Spot> history = listingAt(spots, fetch, 240 * Minute);
                std::reverse(history.begin(), history.end());
                const QString text = check(feedBoth(*d, history, fetch, true),
                                           QStringLiteral("history at %1").arg(timeText(fetch)));
                if (!text.isEmpty())
                    return text;
            }
        }
        // A fetch now and then fails.
        if (random.bounded(20) != 0) {
            const QString text = check(feedBoth(*d, listingAt(spots, fetch, 90 * Minute), fetch),
                                       QStringLiteral("fetch at %1").arg(timeText(fetch)));
            if (!text.isEmpty())
                return text;
        }
        const Events stepped = advanceBoth(*d, fetch + Minute);
        const QString text =
            check(stepped, QStringLiteral("clock at %1").arg(timeText(fetch + Minute)),
                  !stepped.production.isEmpty() || !stepped.reference.isEmpty() ||
                      (fetch - Start) % 3600 == 0);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

class TestOpeningDetectorDifferential : public QObject {
    Q_OBJECT
private slots:
    void sameEventsAsTheReference_data()
    {
        QTest::addColumn<int>("latest");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<bool>("onePair");
        QTest::addColumn<quint32>("firstSeed");
        QTest::newRow("uploads in time") << 1 << 0 << 0 << false << 1u;
        QTest::newRow("uploads up to 8 min late") << 8 << 0 << 0 << false << 1001u;
        QTest::newRow("uploads up to 25 min late") << 25 << 0 << 0 << false << 2001u;
        QTest::newRow("clocks ahead") << 4 << 10 << 0 << false << 3001u;
        QTest::newRow("restarts") << 4 << 0 << 2 << false << 4001u;
        QTest::newRow("late uploads, clocks ahead, restarts") << 25 << 5 << 3 << false << 5001u;
        QTest::newRow("one pair, uploads up to 60 min late") << 60 << 5 << 1 << true << 6001u;
    }
    void sameEventsAsTheReference()
    {
        QFETCH(int, latest);
        QFETCH(int, ahead);
        QFETCH(int, restarts);
        QFETCH(bool, onePair);
        QFETCH(quint32, firstSeed);
        const Scenario scenario{latest, ahead, restarts, onePair};
        // More sequences a row on request, to hunt for rarer differences.
        const int asked = qEnvironmentVariableIntValue("SPOTMIRA_OPENING_SEQUENCES");
        const quint32 sequences = asked > 0 ? quint32(asked) : Sequences;
        for (quint32 seed = firstSeed; seed < firstSeed + sequences; ++seed) {
            const QString difference = runSequence(seed, scenario);
            if (!difference.isEmpty())
                QFAIL(qPrintable(difference));
        }
    }

private:
    // Sixty seeded sequences a row, 420 in all (about 6 s in a RelWithDebInfo build); a
    // failure names its seed and step.
    static constexpr quint32 Sequences = 60;
};

QTEST_GUILESS_MAIN(TestOpeningDetectorDifferential)
#include "tst_opening_detector_differential.moc"
