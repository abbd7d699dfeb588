// The openings' two costs against their floors, timed in the same run:
// - the opening detector's work on a 5,000-spot fetch (a fresh detector, every spot new to it)
//   against the program's own field split (SpotFields) over the same spot lines;
// - a replay of the alert rules over 1 million stored spots of one band (the refresh, the alert
//   list and the detector, as live) against a bare scan of the same rows from the same file
//   (a prepared SELECT stepped through, every column read).
// The "ratio" counter is candidate time / baseline time.
#include "history/history_spot.h"
#include "history/history_store.h"
#include "openings/opening_detector.h"
#include "openings/replay.h"
#include "paired_timing.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace spotmira;

namespace {

constexpr qint64 Start = 1781532000; // 2026-06-15 14:00 UTC

QString gridOf(QRandomGenerator &random)
{
    const auto letter = [&random] { return QChar(u'A' + char16_t(random.bounded(18))); };
    const auto digit = [&random] { return QChar(u'0' + char16_t(random.bounded(10))); };
    return QString(letter()) + letter() + digit() + digit();
}

// A 6 m and 20 m mix as a busy listing has it, newest first: distances over the whole range,
// SNR from -30 to +10 dB.
SpotList fetchSpots(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    SpotList spots;
    for (int i = 0; i < count; ++i) {
        const qint64 time = Start + 3600 - (i / 40) * 120;
        const bool sixMetres = random.bounded(3) == 0;
        const int km = int(random.bounded(sixMetres ? 3000 : 15000));
        const int snr = int(random.bounded(41)) - 30;
        spots << QStringList{QDateTime::fromSecsSinceEpoch(time, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                             QStringLiteral("Q%1TX").arg(random.bounded(2000)),
                             sixMetres ? QStringLiteral("50.294512") : QStringLiteral("14.097100"),
                             snr > 0 ? QStringLiteral("+%1").arg(snr) : QString::number(snr),
                             QStringLiteral("0"),
                             gridOf(random),
                             QStringLiteral("+23"),
                             QStringLiteral("0.200"),
                             QStringLiteral("Q%1RX").arg(random.bounded(2000)),
                             gridOf(random),
                             QString::number(km),
                             QString::number(km * 5 / 8)}
                         .join(QLatin1Char(',')) +
                     QLatin1Char(',');
    }
    return spots;
}

RefreshSettings sixMetreRules()
{
    RefreshSettings s;
    s.band = QStringLiteral("6");
    s.vhfControlsShown = true;
    s.vhfDistMode = true;
    s.minDistanceSlider = 20; // 1,000 km
    s.maxDistanceSlider = 50; // 2,500 km
    s.snrAlert = true;
    s.snrSlider = 20; // -10 dB
    s.linesMax = 50;
    s.intervalMinutes = 5;
    return s;
}

void BM_DetectorPerFetchVersusFieldSplit(benchmark::State &state)
{
    const SpotList spots = fetchSpots(5000, 7);
    // Read once where the fetch's bytes were, before the detector sees them.
    const QList<Spot> fetched = spotsOf(spots);
    const OpeningRules rules = openingRulesOf(sixMetreRules());
    const QDateTime now = QDateTime::fromSecsSinceEpoch(Start + 3700, Qt::UTC);
    qsizetype sink = 0;
    bench::timePaired(
        state,
        [&] {
            for (const QString &line : spots) {
                const SpotFields fields(line);
                sink += fields[SpotField::Km].size();
            }
            benchmark::DoNotOptimize(sink);
        },
        [&] {
            OpeningDetector detector;
            detector.setRules(rules);
            benchmark::DoNotOptimize(detector.feed(fetched, now));
        });
}

void BM_ReplayVersusBareScan(benchmark::State &state)
{
    const int total = int(state.range(0));
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-openings-XXXXXX"));
    const QString path = folder.filePath(HistoryStore::fileName());
    HistoryStore store;
    if (!store.open(path).isEmpty()) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    // A month of 6 m spots, 1 million in all, stored as fetches of 5,000.
    const qint64 span = 30LL * 24 * 3600;
    for (int done = 0; done < total; done += 5000) {
        QList<HistorySpot> batch;
        const SpotList lines = fetchSpots(5000, quint32(done));
        for (int i = 0; i < lines.size(); ++i) {
            std::optional<HistorySpot> spot = historySpotOf(Spot::fromLine(lines.at(i)), SpotSource::Wsprnet);
            if (!spot)
                continue;
            spot->time = Start + (qint64(done + i) * span) / total;
            spot->hertz = 50294512;
            spot->band = 50;
            batch << *spot;
        }
        store.store(batch);
    }
    const ReplayRange range{QStringLiteral("6"), Start, Start + span, 5};
    const RefreshSettings settings = sixMetreRules();
    sqlite3 *bare = nullptr;
    sqlite3_open(path.toUtf8().constData(), &bare);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(bare,
                       "SELECT time, tx_sign, tx_loc, rx_sign, rx_loc, frequency, band, snr, "
                       "drift, power, distance, source FROM spots WHERE time >= ?1 AND "
                       "time < ?2 AND band = ?3 ORDER BY time, tx_sign, rx_sign, band",
                       -1, &select, nullptr);
    qint64 rows = 0;
    qsizetype alerts = 0;
    bench::timePaired(
        state,
        [&] {
            sqlite3_reset(select);
            sqlite3_bind_int64(select, 1, range.from);
            sqlite3_bind_int64(select, 2, range.to);
            sqlite3_bind_int(select, 3, 50);
            qint64 sum = 0;
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int column = 0; column < 12; ++column) {
                    if (column >= 1 && column <= 4)
                        sum += sqlite3_column_bytes(select, column) +
                               *sqlite3_column_text(select, column);
                    else
                        sum += sqlite3_column_int64(select, column);
                }
                ++rows;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            const ReplayResult result = replayHistory(&store, nullptr, range, settings, {});
            alerts = result.alerts.size();
            benchmark::DoNotOptimize(result);
        });
    sqlite3_finalize(select);
    sqlite3_close(bare);
    state.counters["rows"] = double(rows) / double(state.iterations());
    state.counters["alerts"] = double(alerts);
}

} // namespace

BENCHMARK(BM_DetectorPerFetchVersusFieldSplit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayVersusBareScan)
    ->Arg(1000000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
