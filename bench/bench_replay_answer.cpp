// Replay of a 61 MB answer from wspr.live (1.4 million spots of a month's 20 m, as its replay
// query asks for them): the answer read and replayed (the candidate) against the floor of any
// reading of it, every row found once with memchr. Counters: "peak_per_answer_byte", the most
// memory held at once while replaying, the answer included, over the answer's size (the goal:
// at most 3), and "rss_after_per_answer_byte", how much of that the process still holds from
// the system once the replay is done and its answer freed (the goal: given back).
#include "held_memory.h"
#include "openings/replay.h"
#include "paired_timing.h"
#include "platform/memory.h"

#include <QFile>

#include <unistd.h>

using namespace spotmira;

namespace {

constexpr qsizetype AnswerBytes = 61LL * 1024 * 1024;
constexpr qint64 From = 1796083200; // 2026-12-01 00:00 UTC

QByteArray monthAnswer()
{
    QByteArray body;
    body.reserve(AnswerBytes + 256);
    for (qint64 i = 0; body.size() < AnswerBytes; ++i) {
        const qint64 time = From + i * 30 * 86400 / 1400000 / 60 * 60;
        body += QByteArray::number(time) + "\tQ" + QByteArray::number(i % 9) + "A" +
                QByteArray::number(i % 997) + "\t14097" + QByteArray::number(100 + i % 100) +
                "\t" + QByteArray::number(-(i % 30)) + "\t0\tIO91\t23\tQ" +
                QByteArray::number(i % 7) + "R" + QByteArray::number(i % 613) + "\tJN45\t" +
                QByteArray::number(300 + i % 9000) + "\n";
    }
    return body;
}

// The process's resident memory, from /proc.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

void BM_ReplayOfAMonthsAnswer(benchmark::State &state)
{
    RefreshSettings settings;
    settings.band = QStringLiteral("20");
    const ReplayRange range{QStringLiteral("20"), From, From + 30 * 86400, 2};
    double peakRatio = 0;
    double residentAfter = 0;
    qint64 spots = 0;
    const qint64 residentBefore = residentBytes();
    bench::timePaired(
        state,
        [&] {
            const QByteArray body = monthAnswer();
            benchmark::DoNotOptimize(bench::memchrLineSplit(body));
        },
        [&] {
            const qint64 before = bench::HeldMemory::startPeak();
            {
                const QByteArray body = monthAnswer();
                Replay replay(settings, {});
                ReplaySteps steps(range, replay);
                ReplayResult result;
                result.clock = range.to;
                replayAnswer(body, {range.from, range.to}, steps, result);
                steps.flush();
                spots = result.liveSpots;
                peakRatio = std::max(peakRatio, double(bench::HeldMemory::peak() - before) /
                                                    double(body.size()));
            }
            releaseFreedMemory();
            residentAfter = std::max(residentAfter, double(residentBytes() - residentBefore) /
                                                        double(AnswerBytes));
        });
    state.counters["spots"] = double(spots);
    state.counters["peak_per_answer_byte"] = peakRatio;
    state.counters["rss_after_per_answer_byte"] = residentAfter;
}
BENCHMARK(BM_ReplayOfAMonthsAnswer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
