// The history file at scale: how a fetch's store fares beside a large file's other work.
//
// BM_StoreWaitDuringPrune: 5,000-spot fetches stored one after another on one connection
// while another connection prunes a backlog of old spots (the retention caught up after the
// program was off). The baseline, in the same run on the same file, is the same store with
// no prune: "longest_wait_ms" is the longest store under the prune less the slowest store
// without it, the time a fetch waited for the prune's write lock (goal: under 100 ms).
//
// BM_StoreIntoLargeVersusEmpty: a 5,000-spot fetch stored into a file of N million spots
// against the same fetch stored into a file that started empty, taking turns. "ratio" is
// large / empty (goal: at most 1.5). Wall time: the large file's page reads count.
//
// The large files are made once (30 days of spots) in the user's cache folder
// ("spotmira-bench" under $XDG_CACHE_HOME or ~/.cache) and copied for each run.
#include "history/history_store.h"
#include "history_fixture_bench.h"
#include "platform/background_jobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace spotmira;

namespace {

constexpr int FetchSize = 5000;
constexpr qint64 Days = 30;
constexpr int FetchGapMs = 200;

using WallClock = std::chrono::steady_clock;

double millisecondsSince(WallClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(WallClock::now() - start).count();
}

// A file of `millions` million spots dated from bench::Start over 30 days, made once.
QString fixtureFile(int millions)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/spotmira-bench");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/history-%1m.sqlite").arg(millions);
    const int fetches = millions * 1000000 / FetchSize;
    HistoryStore store;
    if (!store.open(path).isEmpty())
        return {};
    if (store.count() >= qint64(fetches) * FetchSize * 99 / 100)
        return path;
    std::fprintf(stderr, "making %s (%d million spots, once)\n", qPrintable(path), millions);
    const qint64 span = Days * 86400 / fetches;
    for (int fetch = 0; fetch < fetches; ++fetch)
        store.store(
            bench::fetchSpots(FetchSize, bench::Start + fetch * span, quint32(fetch + 1), span));
    return path;
}

// A copy of the fixture to work on (the fixture's connection closed: no WAL left beside it).
QString copyOf(const QString &fixture, const QTemporaryDir &folder)
{
    const QString copy = folder.filePath(QStringLiteral("history.sqlite"));
    QFile::remove(copy);
    return QFile::copy(fixture, copy) ? copy : QString();
}

// Fetches dated after the fixture's spots, a new stretch for each.
QList<HistorySpot> newFetch(int number)
{
    return bench::fetchSpots(FetchSize, bench::Start + (Days + 1) * 86400 + number * 600LL,
                             quint32(100000 + number), 600);
}

void BM_StoreWaitDuringPrune(benchmark::State &state)
{
    const QString fixture = fixtureFile(int(state.range(0)));
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-scale-XXXXXX"));
    if (fixture.isEmpty()) {
        state.SkipWithError("the history file could not be made");
        return;
    }
    int fetch = 0;
    double plainLongest = 0;
    double longest = 0;
    double pruneSeconds = 0;
    qint64 stores = 0;
    qint64 pruned = 0;
    for (auto _ : state) {
        const QString path = copyOf(fixture, folder);
        HistoryStore writer;
        if (path.isEmpty() || !writer.open(path).isEmpty()) {
            state.SkipWithError("the copy could not be opened");
            return;
        }
        // The baseline: the same stores with the file to themselves.
        for (int i = 0; i < 8; ++i) {
            const QList<HistorySpot> spots = newFetch(fetch++);
            const auto start = WallClock::now();
            writer.store(spots);
            plainLongest = std::max(plainLongest, millisecondsSince(start));
        }
        // The fixture's oldest third is past the retention: a backlog of ten days.
        const qint64 cutoff = bench::Start + Days / 3 * 86400;
        std::atomic_bool done{false};
        BackgroundJobs jobs;
        const auto pruneStart = WallClock::now();
        jobs.start([&](const std::atomic_bool &) {
            HistoryStore pruner;
            if (pruner.open(path).isEmpty())
                pruned += pruner.prune(cutoff).deleted;
            pruneSeconds += millisecondsSince(pruneStart) / 1000;
            done = true;
            return BackgroundJobs::Continuation();
        });
        // Fetches come in far apart; here one every FetchGapMs, so that the prune gets on
        // between them as it would between real fetches.
        while (!done) {
            const QList<HistorySpot> spots = newFetch(fetch++);
            const auto start = WallClock::now();
            writer.store(spots);
            longest = std::max(longest, millisecondsSince(start));
            ++stores;
            std::this_thread::sleep_for(std::chrono::milliseconds(FetchGapMs));
        }
        jobs.waitForAll(-1);
    }
    state.counters["plain_longest_store_ms"] = plainLongest;
    state.counters["longest_store_ms"] = longest;
    state.counters["longest_wait_ms"] = std::max(0.0, longest - plainLongest);
    state.counters["stores_during_prune"] = double(stores);
    state.counters["pruned"] = double(pruned);
    state.counters["prune_s"] = pruneSeconds;
}

void BM_StoreIntoLargeVersusEmpty(benchmark::State &state)
{
    const QString fixture = fixtureFile(int(state.range(0)));
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-scale-XXXXXX"));
    const QString path = fixture.isEmpty() ? QString() : copyOf(fixture, folder);
    HistoryStore large;
    HistoryStore empty;
    if (path.isEmpty() || !large.open(path).isEmpty() ||
        !empty.open(folder.filePath(QStringLiteral("empty.sqlite"))).isEmpty()) {
        state.SkipWithError("the history files could not be made");
        return;
    }
    double largeTime = 0;
    double emptyTime = 0;
    int fetch = 0;
    bool largeFirst = true;
    for (auto _ : state) {
        const QList<HistorySpot> spots = newFetch(fetch++);
        const auto timed = [&spots](HistoryStore &store) {
            const auto start = WallClock::now();
            benchmark::DoNotOptimize(store.store(spots).added);
            return millisecondsSince(start);
        };
        double inLarge = 0;
        double inEmpty = 0;
        if (largeFirst) {
            inLarge = timed(large);
            inEmpty = timed(empty);
        } else {
            inEmpty = timed(empty);
            inLarge = timed(large);
        }
        largeFirst = !largeFirst;
        largeTime += inLarge;
        emptyTime += inEmpty;
        state.SetIterationTime(inLarge / 1000);
    }
    state.counters["ratio"] = largeTime / emptyTime;
    state.counters["empty_ms"] = emptyTime / double(state.iterations());
    state.counters["large_ms"] = largeTime / double(state.iterations());
}

BENCHMARK(BM_StoreWaitDuringPrune)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreIntoLargeVersusEmpty)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
