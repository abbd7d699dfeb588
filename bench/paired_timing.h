#pragma once

// A candidate timed against its baseline (the floor the same work cannot go below) in the
// same iteration, the two taking turns to go first so that neither profits from the other's
// warm caches. The "ratio" counter is candidate time / baseline time over the whole run.
// Times are the calling thread's processor time: on a shared machine another program's
// work does not count against either side.
#include <benchmark/benchmark.h>

#include <QByteArray>

#include <chrono>
#include <cstring>
#include <utility>
#include <vector>

#include <time.h>

namespace spotmira::bench {

// The calling thread's processor time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }
};

template <typename Baseline, typename Candidate>
void timePaired(benchmark::State &state, Baseline &&baseline, Candidate &&candidate)
{
    using Clock = ThreadClock;
    Clock::duration baselineTime{};
    Clock::duration candidateTime{};
    bool baselineFirst = true;
    const auto timed = [](auto &&work) {
        const auto start = Clock::now();
        work();
        return Clock::now() - start;
    };
    for (auto _ : state) {
        Clock::duration base{};
        Clock::duration cand{};
        if (baselineFirst) {
            base = timed(baseline);
            cand = timed(candidate);
        } else {
            cand = timed(candidate);
            base = timed(baseline);
        }
        baselineFirst = !baselineFirst;
        baselineTime += base;
        candidateTime += cand;
        state.SetIterationTime(std::chrono::duration<double>(cand).count());
    }
    const double iterations = double(state.iterations());
    state.counters["ratio"] = double(candidateTime.count()) / double(baselineTime.count());
    state.counters["baseline_ms"] =
        std::chrono::duration<double, std::milli>(baselineTime).count() / iterations;
}

// The floor of any parse: every line of the page found once.
inline qsizetype memchrLineSplit(const QByteArray &page)
{
    std::vector<std::pair<const char *, qsizetype>> lines;
    lines.reserve(8192);
    const char *p = page.constData();
    const char *const end = p + page.size();
    while (p < end) {
        const char *next = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!next)
            next = end;
        lines.emplace_back(p, next - p);
        p = next + 1;
    }
    benchmark::DoNotOptimize(lines.data());
    return qsizetype(lines.size());
}

} // namespace spotmira::bench
