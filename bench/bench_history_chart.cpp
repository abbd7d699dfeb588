// A 7-day chart over a 5-million-spot history file (HistoryStore::charts: the three
// statements and their rows made into the charts' numbers) against the bare SQL it needs: the
// same statements prepared, bound and stepped through every row on the same file. The
// "ratio" counter is chart time / bare query time. The file is made once (30 days of spots)
// and kept beside the benchmark as bench-history-5m.sqlite.
#include "history/history_controller.h"
#include "history/history_store.h"
#include "history_fixture_bench.h"
#include "paired_timing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>

using namespace spotmira;

namespace {

constexpr int Fetches = 1000;
constexpr int FetchSize = 5000;
constexpr qint64 Days = 30;

QString historyFile()
{
    const QString path = QStringLiteral("bench-history-5m.sqlite");
    HistoryStore store;
    if (!store.open(path).isEmpty())
        return {};
    // A file holding at least 1000 * 5000 * 99 / 100 = 4,950,000 spots counts as complete and is
    // used as it is; with fewer, all the fetches are stored into it.
    if (store.count() >= qint64(Fetches) * FetchSize * 99 / 100)
        return path;
    std::fprintf(stderr, "making %s (5 million spots, once)\n", qPrintable(path));
    // 30 * 86400 / 1000 = 2592 seconds for each fetch, so the starts are spread evenly over the 30
    // days. The seed, fetch + 1, differs for each fetch but is the same in every run.
    const qint64 span = Days * 86400 / Fetches;
    for (int fetch = 0; fetch < Fetches; ++fetch)
        store.store(
            bench::fetchSpots(FetchSize, bench::Start + fetch * span, quint32(fetch + 1), span));
    return path;
}

void BM_ChartVersusBareQuery(benchmark::State &state)
{
    const QString path = historyFile();
    HistoryStore store;
    sqlite3 *bare = nullptr;
    if (path.isEmpty() || !store.open(path).isEmpty() ||
        sqlite3_open(path.toUtf8().constData(), &bare) != SQLITE_OK) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    HistoryQuery query;
    query.subject = HistorySubject(state.range(0));
    query.call = QStringLiteral("Q77TX");
    query.band = 14;
    // The window runs from day 13 to day 20 of the 30, so the file has spots on both sides of it
    // that the queries must leave out.
    query.to = bench::Start + 20 * 86400;
    query.from = query.to - 7 * 86400;

    std::vector<sqlite3_stmt *> statements;
    // Prepared once, before the timing, so the baseline pays only for binding, stepping and
    // resetting.
    for (const QString &sql : HistoryStore::chartStatements(query.subject)) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(bare, sql.toUtf8().constData(), -1, &statement, nullptr);
        statements.push_back(statement);
    }
    // Bound with SQLITE_STATIC, which makes no copy, so these bytes must outlive every step of the
    // statements.
    const QByteArray call = query.call.toUtf8();
    qint64 rows = 0;
    bench::timePaired(
        state,
        [&] {
            // One transaction holds all the statements to a single read snapshot, instead of one
            // for each.
            sqlite3_exec(bare, "BEGIN", nullptr, nullptr, nullptr);
            for (sqlite3_stmt *statement : statements) {
                // Parameter 1 is the band number or the call, depending on the subject; 2 and 3
                // are the time limits.
                if (query.subject == HistorySubject::Band)
                    sqlite3_bind_int(statement, 1, query.band);
                else
                    sqlite3_bind_text(statement, 1, call.constData(), int(call.size()),
                                      SQLITE_STATIC);
                sqlite3_bind_int64(statement, 2, query.from);
                sqlite3_bind_int64(statement, 3, query.to);
                while (sqlite3_step(statement) == SQLITE_ROW) {
                    for (int column = 0; column < sqlite3_column_count(statement); ++column)
                        benchmark::DoNotOptimize(sqlite3_column_text(statement, column));
                }
                // SQLite refuses new bindings on a stepped statement until it is reset, and the
                // next round binds again.
                sqlite3_reset(statement);
            }
            sqlite3_exec(bare, "COMMIT", nullptr, nullptr, nullptr);
        },
        [&] {
            const HistoryCharts charts = store.charts(query);
            // Overwritten, not summed, so the counter gives the spots of one chart.
            rows = charts.spotCount();
            benchmark::DoNotOptimize(charts.points.size());
        });
    state.counters["spots"] = double(rows);
    // Statements go first: sqlite3_close fails with SQLITE_BUSY while any is left.
    for (sqlite3_stmt *statement : statements)
        sqlite3_finalize(statement);
    sqlite3_close(bare);
}

BENCHMARK(BM_ChartVersusBareQuery)
    ->Arg(int(HistorySubject::Transmitter))
    ->Arg(int(HistorySubject::Band))
    ->UseManualTime()
    ->MinTime(2.0);

// The program closes while the History window reads a 30-day 20 m chart from the same file:
// "close_ms" is how long the history takes to close (the chart read is interrupted), against
// the chart's own time ("chart_ms").
void BM_CloseDuringMonthChart(benchmark::State &state)
{
    const QString path = historyFile();
    if (path.isEmpty()) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    query.band = 14;
    query.to = bench::Start + 30 * 86400;
    query.from = query.to - 30 * 86400;
    double chartMs = 0;
    {
        HistoryStore store;
        store.open(path);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store.charts(query).spotCount());
        chartMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count();
    }
    double closeMs = 0;
    for (auto _ : state) {
        // Ten years kept: the start-up pruning, counted from the real clock, deletes nothing.
        auto history = std::make_unique<HistoryController>(QFileInfo(path).absolutePath(), 3650);
        history->requestCharts(query);
        // Well into the chart's reading.
        QThread::msleep(unsigned(chartMs / 2));
        const auto start = std::chrono::steady_clock::now();
        history.reset();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        closeMs = std::max(closeMs, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["close_ms"] = closeMs;
    state.counters["chart_ms"] = chartMs;
}

BENCHMARK(BM_CloseDuringMonthChart)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The history's timers and the answers of its jobs need an event loop's application.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
