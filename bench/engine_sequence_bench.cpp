// What a timed sequence costs over its life, for a herd of 2,000 components
// with one sequence each, as every animal starts one when it comes in: the
// start (up to its first wait), the frame in which all of them wake and end,
// and stopping them all early (each owner hidden) and freeing their frames;
// and, once, the start of the process's first herd, before any frame has
// been freed to be taken again.
// Figures print as milliseconds for the 2,000, nanoseconds per sequence and
// fractions of a 16.7 ms frame, measured in this run (the median of five
// runs, the machine being shared).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kHerd = 2000;

class Settler : public Component {
  public:
    int settled = 0;
    Sequence settle() {
        co_await wait(0.1);
        ++settled;
    }
};

struct Herd {
    Engine engine;
    std::vector<Settler*> members;
    Herd() {
        Engine::Batch batch(engine);
        for (int i = 0; i < kHerd; ++i)
            members.push_back(&engine.createObject("Deer").addComponent<Settler>());
    }
    void startAll() {
        for (Settler* s : members) s->startSequence(s->settle());
    }
};

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

enum Phase { kStart, kWakeAndEnd, kStopAll, kCollect, kPhaseCount };
const char* const kPhaseNames[kPhaseCount] = {
    "start (runs to its first wait)", "the frame all wake and end (resume + free)",
    "stop all of each owner's", "free the stopped frames"};
std::vector<double> gMs[kPhaseCount];
constexpr int kRuns = 5;

// The process's first herd: no frame has been freed yet for its sequences to
// take again. Runs before the others, once.
double gFirstStartMs = -1.0;
void BM_FirstHerdStart(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto herd = std::make_unique<Herd>();
        state.ResumeTiming();
        auto t0 = Clock::now();
        herd->startAll();
        gFirstStartMs = 1e3 * since(t0);
        state.PauseTiming();
        herd.reset();
        state.ResumeTiming();
    }
    state.counters["start_ms"] = gFirstStartMs;
}
BENCHMARK(BM_FirstHerdStart)->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

void BM_SequenceLife(benchmark::State& state) {
    double ms[kPhaseCount] = {};
    for (auto _ : state) {
        state.PauseTiming();
        auto herd = std::make_unique<Herd>();
        Scheduler& s = herd->engine.scheduler();
        Scheduler::Clock now = s.clock();
        state.ResumeTiming();

        auto t0 = Clock::now();
        herd->startAll();
        ms[kStart] += since(t0);
        // Seven frames later the 0.1 s wait is over for every one of them.
        now.frame += 7;
        now.gameTime += 7 * kFrame;
        now.realTime += 7 * kFrame;
        t0 = Clock::now();
        s.resumeDue(now);
        ms[kWakeAndEnd] += since(t0);

        state.PauseTiming();
        if (s.count() != 0 || herd->members.back()->settled != 1)
            state.SkipWithError("the sequences did not all end");
        herd->startAll();
        state.ResumeTiming();
        t0 = Clock::now();
        for (Settler* m : herd->members) m->stopAllSequences();
        ms[kStopAll] += since(t0);
        t0 = Clock::now();
        s.collect();
        ms[kCollect] += since(t0);

        state.PauseTiming();
        if (s.count() != 0) state.SkipWithError("stopped sequences still count");
        herd.reset();
        state.ResumeTiming();
    }
    const double it = static_cast<double>(state.iterations());
    for (int p = 0; p < kPhaseCount; ++p) {
        gMs[p].push_back(1e3 * ms[p] / it);
        state.counters[p == kStart ? "start_ms" : p == kWakeAndEnd ? "wake_end_ms"
                       : p == kStopAll                             ? "stop_ms"
                                                                   : "collect_ms"] = gMs[p].back();
    }
}
BENCHMARK(BM_SequenceLife)->Iterations(20)->Repetitions(kRuns)->Unit(benchmark::kMillisecond);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gMs[kStart].empty()) return 0;
    std::printf("\nsequences of a %d-strong herd, one each (one run, median of %d)\n", kHerd, kRuns);
    double total = 0.0;
    for (int p = 0; p < kPhaseCount; ++p) {
        const double ms = median(gMs[p]);
        total += ms;
        std::printf("  %s: %.3f ms = %.2f %% of a 16.7 ms frame (%.0f ns each)\n", kPhaseNames[p],
                    ms, 100.0 * ms * 1e-3 / kFrame, 1e6 * ms / kHerd);
    }
    std::printf("  all four: %.3f ms = %.2f %% of a frame\n", total, 100.0 * total * 1e-3 / kFrame);
    if (gFirstStartMs >= 0.0)
        std::printf("  the process's first herd, started once: %.3f ms = %.2f %% of a frame (%.0f ns each)\n",
                    gFirstStartMs, 100.0 * gFirstStartMs * 1e-3 / kFrame, 1e6 * gFirstStartMs / kHerd);
    return 0;
}
