// Storing a 5,000-spot fetch in the history file (the fetch's spots, read once where its
// bytes were, taken into the history's rows, then one transaction through HistoryStore) against the floor of that work: a bare prepared INSERT of the same
// rows, already in columns, in one transaction into the same table on a file of its own. The
// "ratio" counter is store time / bare insert time; each iteration's spots are new to both.
#include "history/history_spot.h"
#include "history/history_store.h"
#include "history_fixture_bench.h"
#include "paired_timing.h"

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace spotmira;

namespace {

constexpr int Iterations = 40;

void BM_StoreFetchVersusBareInsert(benchmark::State &state)
{
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-history-XXXXXX"));
    HistoryStore store;
    if (!store.open(folder.filePath(QStringLiteral("store.sqlite"))).isEmpty()) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    // The bare side: the same schema, made by the store, then written around it.
    const QString barePath = folder.filePath(QStringLiteral("bare.sqlite"));
    {
        HistoryStore schema;
        schema.open(barePath);
    }
    sqlite3 *bare = nullptr;
    sqlite3_open(barePath.toUtf8().constData(), &bare);
    sqlite3_exec(bare, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(bare,
                       "INSERT OR IGNORE INTO spots VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                       "?10, ?11, ?12, ?13)",
                       -1, &insert, nullptr);

    // Every iteration's fetch made beforehand: a new day of spots for each side.
    const int size = int(state.range(0));
    QList<QList<HistorySpot>> rows;
    QList<QList<Spot>> fetches;
    for (int day = 0; day < Iterations; ++day) {
        rows << bench::fetchSpots(size, bench::Start + day * 86400LL);
        fetches << spotsOf(bench::lines(rows.last()));
    }
    qsizetype bareDay = 0;
    qsizetype storeDay = 0;
    bench::timePaired(
        state,
        [&] {
            sqlite3_exec(bare, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (const HistorySpot &spot : rows.at(bareDay++ % Iterations)) {
                const QByteArray tx = spot.txSign.toUtf8(), txLoc = spot.txLoc.toUtf8(),
                                 rx = spot.rxSign.toUtf8(), rxLoc = spot.rxLoc.toUtf8();
                sqlite3_bind_int64(insert, 1, spot.time);
                sqlite3_bind_text(insert, 2, tx.constData(), int(tx.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 3, txLoc.constData(), int(txLoc.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, rx.constData(), int(rx.size()), SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, rxLoc.constData(), int(rxLoc.size()), SQLITE_STATIC);
                sqlite3_bind_int64(insert, 6, spot.hertz);
                sqlite3_bind_int(insert, 7, spot.band);
                sqlite3_bind_int(insert, 8, spot.snr);
                sqlite3_bind_int(insert, 9, spot.drift);
                sqlite3_bind_int(insert, 10, spot.power);
                sqlite3_bind_int(insert, 11, spot.distance);
                sqlite3_bind_int(insert, 12, 0);
                sqlite3_bind_int64(insert, 13, bareDay);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr);
        },
        [&] {
            const QList<Spot> &fetch = fetches.at(storeDay++ % Iterations);
            QList<HistorySpot> read;
            read.reserve(fetch.size());
            for (const Spot &spot : fetch)
                read << *historySpotOf(spot, SpotSource::Wsprnet);
            benchmark::DoNotOptimize(store.store(read).added);
        });
    sqlite3_finalize(insert);
    sqlite3_close(bare);
}

BENCHMARK(BM_StoreFetchVersusBareInsert)->Arg(5000)->Iterations(Iterations)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
