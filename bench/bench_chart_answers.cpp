// The History window over a hostile server's 63 MB chart answers (rows far beyond what the
// charts draw, a hundred thousand band codes): the three answers read (the candidate) against
// the floor of reading them, every line the readers look at found once with memchr. Counters:
// "peak_per_answer_byte", the most memory the reading held at once, answers included, over the
// answers' size (the goal: at most 3), and "window_ms", the longest the window thread then
// spends on the charts (taking them and painting them once; the goal: under 100 ms).
#include "history/clickhouse_answers.h"
#include "history_view/history_chart_scene.h"
#include "paired_timing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include <malloc.h>

extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void __libc_free(void *);

namespace {

// Every byte held through malloc, and the most held at once since the last reset: glibc's
// allocator is wrapped here, so Qt's arrays count as well as new.
std::atomic<qint64> g_held{0};
std::atomic<qint64> g_peak{0};

void held(qint64 change)
{
    const qint64 now = g_held.fetch_add(change) + change;
    qint64 peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

extern "C" void *malloc(size_t size)
{
    void *p = __libc_malloc(size);
    if (p)
        held(qint64(malloc_usable_size(p)));
    return p;
}

extern "C" void free(void *p)
{
    if (p)
        held(-qint64(malloc_usable_size(p)));
    __libc_free(p);
}

extern "C" void *calloc(size_t count, size_t size)
{
    void *p = __libc_calloc(count, size);
    if (p)
        held(qint64(malloc_usable_size(p)));
    return p;
}

extern "C" void *realloc(void *old, size_t size)
{
    const qint64 before = old ? qint64(malloc_usable_size(old)) : 0;
    void *p = __libc_realloc(old, size);
    if (p)
        held(qint64(malloc_usable_size(p)) - before);
    else if (size == 0)
        held(-before);
    return p;
}

using namespace spotmira;

namespace {

constexpr qsizetype AnswerBytes = 63LL * 1024 * 1024 / 3;

HistoryQuery thirtyDays()
{
    HistoryQuery query;
    query.subject = HistorySubject::Band;
    query.band = 14;
    query.to = 1798502400; // 2026-12-29 00:00 UTC
    query.from = query.to - 30 * 86400;
    return query;
}

// A third of 63 MB of rows of one chart, their hours in the range, a band code of its own in
// every other row.
QByteArray hostileAnswer(int chart, const HistoryQuery &query)
{
    QByteArray body;
    body.reserve(AnswerBytes + 128);
    for (qint64 i = 0; body.size() < AnswerBytes; ++i) {
        const QByteArray hour = QByteArray::number(query.from + (i % 720) * 3600);
        const QByteArray band = QByteArray::number(i % 2 ? 14 : 100000 + i % 100000);
        if (chart == 0)
            body += hour + '\t' + band + "\t3\n";
        else if (chart == 1)
            body += hour + "\t1850\t4\n";
        else
            body += QByteArray::number(query.to - 1 - i % 86400) + "\t-10\t" + band +
                    "\tQ1ABC\tQ2XYZ\t14097100\t900\n";
    }
    return body;
}

// The floor: the lines the readers look at (every one up to where each stops) found once.
qsizetype linesLookedAt(const QByteArray &body, qsizetype limit)
{
    qsizetype lines = 0;
    const char *p = body.constData();
    const char *const end = p + body.size();
    while (p < end && lines <= limit) {
        const char *next = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        p = next ? next + 1 : end;
        ++lines;
    }
    return lines;
}

void BM_HostileChartAnswers(benchmark::State &state)
{
    const HistoryQuery query = thirtyDays();
    const QByteArray answers[] = {hostileAnswer(0, query), hostileAnswer(1, query),
                                  hostileAnswer(2, query)};
    const qint64 answerBytes = answers[0].size() + answers[1].size() + answers[2].size();
    double peakRatio = 0;
    double windowMs = 0;
    QImage picture(1200, 800, QImage::Format_RGB32);
    HistoryCharts last;
    bench::timePaired(
        state,
        [&] {
            // Each reader stops at its limit; the floor looks at as many lines, at least.
            qsizetype lines = linesLookedAt(answers[0], ClickHouseAnswers::hourBandLimit(query));
            lines += linesLookedAt(answers[1], ClickHouseAnswers::hoursOf(query));
            lines += linesLookedAt(answers[2], HistoryCharts::MaxPoints);
            benchmark::DoNotOptimize(lines);
        },
        [&] {
            g_peak.store(g_held.load());
            const qint64 before = g_held.load();
            HistoryCharts charts;
            charts.query = query;
            ClickHouseAnswers::readHourBandCounts(answers[0], query, charts.perHourBand);
            ClickHouseAnswers::readHourFigures(answers[1], query, charts.perHour);
            ClickHouseAnswers::readPoints(answers[2], query, charts.points);
            charts.prepare();
            // The answers are held while they are read: they count against the reading.
            peakRatio = std::max(peakRatio,
                                 double(g_peak.load() - before + answerBytes) / double(answerBytes));
            last = charts;
        });
    // The window thread's part, apart from the reading's timing: the charts taken and painted.
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        HistoryChartScene scene;
        scene.setCharts(last);
        QPainter painter(&picture);
        scene.paint(painter, picture.size());
        painter.end();
        windowMs = std::max(windowMs, std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    }
    state.counters["peak_per_answer_byte"] = peakRatio;
    state.counters["window_ms"] = windowMs;
}
BENCHMARK(BM_HostileChartAnswers)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
