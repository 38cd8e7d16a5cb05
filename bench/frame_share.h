#pragma once
// Benchmark figures as a share of one 60 Hz frame.

#include <benchmark/benchmark.h>

namespace tq::bench {

// Adds "pct_of_frame": the time per iteration as a percentage of 16.7 ms.
inline void reportShareOfFrame(benchmark::State& state) {
    state.counters["pct_of_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * (1.0 / 60.0) / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace tq::bench
