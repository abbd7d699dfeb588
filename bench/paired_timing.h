#pragma once

// A candidate timed against its baseline (the floor the same work cannot go below) in the
// same iteration, the two taking turns to go first so that neither profits from the other's
// warm caches. The "ratio" counter is candidate time / baseline time over the whole run.
#include <benchmark/benchmark.h>

#include <chrono>

namespace spotmira::bench {

template <typename Baseline, typename Candidate>
void timePaired(benchmark::State &state, Baseline &&baseline, Candidate &&candidate)
{
    using Clock = std::chrono::steady_clock;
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

} // namespace spotmira::bench
