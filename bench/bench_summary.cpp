// The summary of a spots file against a plain read and split of the same file, measured
// in the same run: the "ratio" counter is summary time / read-and-split time.
#include "spots/extract_field.h"
#include "spots/text_file.h"
#include "summary/summary_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace spotmira;

namespace {

QByteArray spotsFile(int records, int spotters)
{
    static const char *const Bands[] = {"1.8366", "3.5686", "7.0401", "10.1402", "14.0971",
                                        "18.1061", "21.0961", "28.1261", "50.2941", "144.4891"};
    QByteArray file;
    for (int i = 0; i < records; ++i) {
        file += QStringLiteral("2026-12-%1 %2:%3,Q1ABC,%4,-%5,S%6PT,FN%7,%8,\r\n")
                    .arg(1 + i / 20000, 2, 10, QLatin1Char('0'))
                    .arg(i / 60 % 24, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(QLatin1String(Bands[i % 10]))
                    .arg(i % 30)
                    .arg(i * 7919 % spotters)
                    .arg(i % 100)
                    .arg(100 + i % 9000)
                    .toLatin1();
    }
    return file;
}

void readAndSplit(const QByteArray &file)
{
    const QStringList lines = TextFile::splitLines(file);
    for (const QString &line : lines) {
        for (quint8 field : {1, 3, 5, 6, 7})
            benchmark::DoNotOptimize(ExtractField(line, QLatin1Char(','), field));
    }
}

void BM_SummaryVersusReadAndSplit(benchmark::State &state)
{
    const QByteArray file = spotsFile(int(state.range(0)), 2000);
    const QStringList records = summaryRecords(TextFile::splitLines(file));
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{};
    Clock::duration summary{};
    for (auto _ : state) {
        const auto start = Clock::now();
        readAndSplit(file);
        const auto middle = Clock::now();
        SummaryBuilder builder;
        builder.build(records);
        benchmark::DoNotOptimize(builder.rows().size());
        const auto end = Clock::now();
        baseline += middle - start;
        summary += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = double(summary.count()) / double(baseline.count());
    state.counters["ns_per_record"] =
        benchmark::Counter(double(std::chrono::duration_cast<std::chrono::nanoseconds>(summary)
                                      .count()) /
                               double(state.iterations() * state.range(0)));
}

} // namespace

BENCHMARK(BM_SummaryVersusReadAndSplit)
    ->Arg(10000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
