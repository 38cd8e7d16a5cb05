// A herd of 2,000 walking animals coming into a running level, navigation
// only: each object is made in its own batch with a navigation agent (or
// bare, to subtract), into a crowd that grows as they come or one reserved
// for the herd; then the herd is re-placed (every agent disabled and enabled
// again, as a spawn sequence does a moment later) and the frame after it
// steers. The level is 300 m of flat ground with 300 boulders on it; the
// animals stand on the ground, or 0.3 m above it (the mesh point found is
// then not where they were put). Figures print at the end as milliseconds
// for the herd and fractions of a 16.7 ms frame: medians of five runs, one
// run of the program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kHerd = 2000;
constexpr int kRuns = 5;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Level {
    Engine engine{13};

    Level() {
        Engine::Batch batch(engine);
        GameObject& floor = engine.createObject("Floor");
        floor.transform().setPosition({0.f, -0.5f, 0.f});
        auto& ground = floor.addComponent<BoxCollider>();
        ground.setSize({300.f, 1.f, 300.f});
        ground.setStatic(true);
        Random& r = engine.random();
        for (int i = 0; i < 300; ++i) {
            GameObject& o = engine.createObject("Boulder");
            o.transform().setPosition({r.range(-140.f, 140.f), 0.5f, r.range(-140.f, 140.f)});
            o.transform().setEulerAngles({0.f, r.range(0.f, 360.f), 0.f});
            auto& c = o.addComponent<BoxCollider>();
            c.setSize({r.range(1.f, 3.f), 1.f, r.range(1.f, 3.f)});
            c.setStatic(true);
        }
        NavWorld::of(engine).bake();
    }

    // The herd, each animal in its own batch; `agents` false makes bare objects.
    std::vector<NavAgent*> herd(bool agents, float above, int count = kHerd) {
        std::vector<NavAgent*> made;
        made.reserve(static_cast<std::size_t>(count));
        Random r(5);
        for (int i = 0; i < count; ++i) {
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Deer");
            o.transform().setPosition({r.range(-140.f, 140.f), above, r.range(-140.f, 140.f)});
            if (agents) made.push_back(&o.addComponent<NavAgent>());
        }
        return made;
    }
};

std::map<int, std::vector<double>> gMs;  // case -> milliseconds of each run
double median(int key) {
    std::vector<double> v = gMs.at(key);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

enum Join { kBare, kGrowing, kReserved, kJoinCount };
const char* const kJoinNames[kJoinCount] = {"bare objects", "with agents, the crowd growing",
                                            "with agents, the crowd reserved"};

void BM_HerdJoins(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        if (kind == kReserved) NavWorld::of(level->engine).reserveAgents(kHerd);
        for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        state.ResumeTiming();
        auto t0 = Clock::now();
        level->herd(kind != kBare, 0.f);
        total += since(t0);
        state.PauseTiming();
        if (kind != kBare && NavWorld::of(level->engine).agentCount() != kHerd)
            state.SkipWithError("agents missed the mesh");
        level.reset();
        state.ResumeTiming();
    }
    const double ms = 1e3 * total / static_cast<double>(state.iterations());
    gMs[kind].push_back(ms);
    state.counters["herd_ms"] = ms;
    state.SetLabel(kJoinNames[kind]);
}
BENCHMARK(BM_HerdJoins)
    ->DenseRange(0, kJoinCount - 1)
    ->Iterations(3)
    ->Repetitions(kRuns)
    ->Unit(benchmark::kMillisecond);

// One doubling of a full crowd: 1,024 agents stand in 1,024 slots and one
// more comes (the crowd is made again for 2,048 and all are placed again).
constexpr int kGrowKey = 20;

void BM_FullCrowdGrows(benchmark::State& state) {
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        NavWorld& nav = NavWorld::of(level->engine);
        nav.reserveAgents(1024);
        level->herd(true, 0.f, 1024);
        for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        if (nav.agentCount() != nav.crowdCapacity()) state.SkipWithError("the crowd is not full");
        state.ResumeTiming();
        auto t0 = Clock::now();
        {
            Engine::Batch batch(level->engine);
            level->engine.createObject("Deer").addComponent<NavAgent>();
        }
        total += since(t0);
        state.PauseTiming();
        if (nav.crowdCapacity() != 2048) state.SkipWithError("the crowd did not double");
        level.reset();
        state.ResumeTiming();
    }
    const double ms = 1e3 * total / static_cast<double>(state.iterations());
    gMs[kGrowKey].push_back(ms);
    state.counters["grow_ms"] = ms;
}
BENCHMARK(BM_FullCrowdGrows)->Iterations(3)->Repetitions(kRuns)->Unit(benchmark::kMillisecond);

// Keys of the re-placing figures: 10 + 2 * (put above the ground) + (the frame after).
int replaceKey(bool above, bool frame) { return 10 + 2 * (above ? 1 : 0) + (frame ? 1 : 0); }

void BM_HerdReplaced(benchmark::State& state) {
    const bool above = state.range(0) != 0;
    double replace = 0.0, frame = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        NavWorld::of(level->engine).reserveAgents(kHerd);
        std::vector<NavAgent*> herd = level->herd(true, above ? 0.3f : 0.f);
        for (int i = 0; i < 6; ++i) level->engine.step(kFrame);
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (NavAgent* a : herd) {
            a->setEnabled(false);
            a->setEnabled(true);
        }
        replace += since(t0);
        auto t1 = Clock::now();
        level->engine.step(kFrame);
        frame += since(t1);
        state.PauseTiming();
        if (NavWorld::of(level->engine).agentCount() != kHerd)
            state.SkipWithError("agents missed the mesh");
        level.reset();
        state.ResumeTiming();
    }
    const double it = static_cast<double>(state.iterations());
    gMs[replaceKey(above, false)].push_back(1e3 * replace / it);
    gMs[replaceKey(above, true)].push_back(1e3 * frame / it);
    state.counters["replace_ms"] = 1e3 * replace / it;
    state.counters["frame_after_ms"] = 1e3 * frame / it;
    state.SetLabel(above ? "put 0.3 m above the ground" : "put on the ground");
}
BENCHMARK(BM_HerdReplaced)
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->Repetitions(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto share = [](double ms) { return 100.0 * ms * 1e-3 / kFrame; };
    std::printf("\nherd of %d (navigation only; one run, median of %d)\n", kHerd, kRuns);
    if (gMs.count(kBare)) {
        const double bare = median(kBare);
        for (int k = 0; k < kJoinCount; ++k) {
            if (!gMs.count(k)) continue;
            const double ms = median(k);
            std::printf("  %s: %.2f ms = %.1f %% of a 16.7 ms frame", kJoinNames[k], ms,
                        share(ms));
            if (k != kBare)
                std::printf("; the agent itself %.2f ms (%.3f us each)", ms - bare,
                            1e3 * (ms - bare) / kHerd);
            std::printf("\n");
        }
    }
    if (gMs.count(kGrowKey))
        std::printf("  one doubling of a full crowd, 1024 standing agents placed again: %.2f ms = "
                    "%.1f %% of a frame\n",
                    median(kGrowKey), share(median(kGrowKey)));
    for (bool above : {false, true}) {
        if (!gMs.count(replaceKey(above, false))) continue;
        const double r = median(replaceKey(above, false)), f = median(replaceKey(above, true));
        std::printf(
            "  re-placing the herd %s: %.2f ms = %.1f %% of a frame (%.3f us each); the frame "
            "after: %.2f ms = %.1f %% of a frame\n",
            above ? "put 0.3 m above the ground" : "put on the ground", r, share(r),
            1e3 * r / kHerd, f, share(f));
    }
    return 0;
}
