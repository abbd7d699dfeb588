// Two busy transmitters compared over 30 days of a 5-million-spot history
// (CompareSources::fromHistory: the pairing statement, its rows made into pairs with their
// bearings and unpartnered counts, and the statistics the window shows) against the bare
// SQL it needs: the same statement prepared, bound and stepped through every row, each
// column read, on the same file. The "ratio" counter is comparison time / bare statement
// time. The file is made once, outside the source tree ($XDG_CACHE_HOME, else /tmp), and
// reused: the benchmarks' network of spots with two transmitters heard every slot by
// reporters of a shared pool.
#include "compare/compare_sources.h"
#include "compare/compare_statements.h"
#include "compare/compare_stats.h"
#include "history/history_store.h"
#include "history_fixture_bench.h"
#include "paired_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <sqlite3.h>

#include <cstdio>

using namespace spotmira;

namespace {

constexpr qint64 Days = 30;
constexpr int Fetches = 1000;
constexpr int FetchSize = 4780;
constexpr int Pool = 400;
constexpr int HeardPerSlot = 5;
const QString BusyA = QStringLiteral("Q1BUSY");
const QString BusyB = QStringLiteral("Q2BUSY");

// Each slot of a fetch's span: both heard by five reporters of the pool, four of them the
// same, with SNRs a few dB apart.
QList<HistorySpot> busySpots(qint64 from, qint64 span, quint32 seed)
{
    QList<HistorySpot> spots;
    for (qint64 slot = from - from % 120 + 120; slot < from + span; slot += 120) {
        const qint64 number = slot / 120;
        for (int k = 0; k < HeardPerSlot; ++k) {
            for (int side = 0; side < 2; ++side) {
                // B's last reporter is another one than A's.
                const int reporter =
                    int((number * 7 + k * 13 + (side == 1 && k == HeardPerSlot - 1 ? 101 : 0)) %
                        Pool);
                seed = seed * 1664525u + 1013904223u;
                HistorySpot spot;
                spot.time = slot;
                spot.txSign = side == 0 ? BusyA : BusyB;
                spot.txLoc = QStringLiteral("JO01");
                spot.rxSign = QStringLiteral("P%1RX").arg(reporter);
                // Grids over the whole world, so that every sector and ring has pairs.
                spot.rxLoc = QStringLiteral("%1%2%3%4")
                                 .arg(QChar(u'A' + reporter % 18))
                                 .arg(QChar(u'A' + reporter / 18 % 18))
                                 .arg(reporter % 10)
                                 .arg(reporter / 10 % 10);
                spot.hertz = 14097100 + (seed >> 8) % 200;
                spot.band = HistoryBand::codeOf(spot.hertz);
                spot.snr = int((seed >> 12) % 40) - 30 + side * 2;
                spot.power = side == 0 ? 37 : 30;
                spot.distance = 300 + reporter * 40;
                spots << spot;
            }
        }
    }
    return spots;
}

QString historyFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::tempPath();
    const QString path = folder + QStringLiteral("/spotmira-bench-compare-5m.sqlite");
    HistoryStore store;
    if (!store.open(path).isEmpty())
        return {};
    if (store.count() >= 4950000)
        return path;
    std::fprintf(stderr, "making %s (5 million spots, once)\n", qPrintable(path));
    const qint64 span = Days * 86400 / Fetches;
    for (int fetch = 0; fetch < Fetches; ++fetch) {
        const qint64 from = bench::Start + fetch * span;
        QList<HistorySpot> spots = bench::fetchSpots(FetchSize, from, quint32(fetch + 1), span);
        spots += busySpots(from, span, quint32(fetch + 7));
        if (!store.store(spots).failure.isEmpty())
            return {};
    }
    return path;
}

void BM_CompareVersusBareStatement(benchmark::State &state)
{
    const QString path = historyFile();
    HistoryStore store;
    sqlite3 *bare = nullptr;
    if (path.isEmpty() || !store.open(path).isEmpty() ||
        sqlite3_open(path.toUtf8().constData(), &bare) != SQLITE_OK) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    CompareQuery query;
    query.mode = CompareMode::Transmitters;
    query.a = BusyA;
    query.b = BusyB;
    query.band = 14;
    query.from = bench::Start;
    query.to = bench::Start + Days * 86400;

    sqlite3_stmt *statement = nullptr;
    const QByteArray sql = CompareStatements::historyStatement(query.mode, true).toUtf8();
    sqlite3_prepare_v2(bare, sql.constData(), -1, &statement, nullptr);
    const QByteArray a = query.a.toUtf8();
    const QByteArray b = query.b.toUtf8();
    qsizetype pairs = 0;
    bench::timePaired(
        state,
        [&] {
            sqlite3_bind_text(statement, 1, a.constData(), int(a.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, 2, b.constData(), int(b.size()), SQLITE_STATIC);
            sqlite3_bind_int64(statement, 3, query.from);
            sqlite3_bind_int64(statement, 4, query.to);
            sqlite3_bind_int(statement, 5, *query.band);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
            }
            sqlite3_reset(statement);
        },
        [&] {
            const CompareResult result = CompareSources::fromHistory(store, query);
            const CompareStats stats = CompareStats::of(result.pairs, query.mode, false);
            pairs = stats.count;
            benchmark::DoNotOptimize(stats.mean);
        });
    state.counters["pairs"] = double(pairs);
    sqlite3_finalize(statement);
    sqlite3_close(bare);
}

BENCHMARK(BM_CompareVersusBareStatement)->UseManualTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The cache folder is found through the application's paths.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
