// The roster's target choice at 100 and 2,000 animals in a hunting-sized
// world (400 m square, factions mixed): the plain scan of the whole list
// against the grid, for one frame's worth of choices (each animal chooses
// every 0.3 s, so a frame holds about one in eighteen of them), the grid's
// rebuild included. Both paths answer every choice; any difference between
// them stops the run. The counters give each path's time per frame as a
// percentage of a 16.7 ms frame; divide the two for the speed-up.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "frame_share.h"

namespace {

using namespace tq;

constexpr float kHalfWorld = 200.f;
constexpr int kChoicesPerFrameDivisor = 18;  // 0.3 s passes at 60 frames a second

struct World {
    Engine engine;
    NpcRoster* roster = nullptr;
    std::vector<NpcAgent*> callers;
    std::vector<float> radii;

    explicit World(int animals) {
        engine.registerScene("Ground", 3, [](Engine&) {});
        engine.loadSceneNow(3);
        roster = &engine.createObject("NPC Manager").addComponent<NpcRoster>();
        std::mt19937 rng(7u);
        std::uniform_real_distribution<float> across(-kHalfWorld, kHalfWorld);
        for (int i = 0; i < animals; ++i) {
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Animal");
            o.transform().setPosition(Vec3(across(rng), 0.f, across(rng)));
            auto& a = o.addComponent<NpcAgent>();
            a.factionNum = 1 + static_cast<int>(rng() % 3);
        }
        engine.step(1.0 / 60.0);
        const int perFrame = std::max(1, animals / kChoicesPerFrameDivisor);
        for (int i = 0; i < perFrame; ++i) {
            callers.push_back(roster->npcs[rng() % roster->npcs.size()].get());
            // Watching range, and now and then the wounded animal's six times as far.
            radii.push_back(rng() % 8 == 0 ? 180.f : 30.f);
        }
    }
};

// Same answers, or the figures mean nothing.
void checkIdentical(World& w) {
    for (std::size_t i = 0; i < w.callers.size(); ++i) {
        NpcAgent& c = *w.callers[i];
        const Vec3 at = c.transform().position();
        float a = 0.f, b = 0.f;
        NpcAgent* scan = w.roster->nearestHostileScan(c.gameObject(), c, at, w.radii[i], c.factionNum, a);
        NpcAgent* grid = w.roster->nearestHostileGrid(c.gameObject(), c, at, w.radii[i], c.factionNum, b);
        if (scan != grid || a != b) {
            std::fprintf(stderr, "grid and scan chose differently for caller %zu\n", i);
            std::exit(1);
        }
    }
}

void BM_ChooseTargetScan(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    checkIdentical(w);
    for (auto _ : state) {
        for (std::size_t i = 0; i < w.callers.size(); ++i) {
            NpcAgent& c = *w.callers[i];
            float d = 0.f;
            benchmark::DoNotOptimize(w.roster->nearestHostileScan(
                c.gameObject(), c, c.transform().position(), w.radii[i], c.factionNum, d));
        }
    }
    bench::reportShareOfFrame(state);
    state.counters["choices_per_frame"] = static_cast<double>(w.callers.size());
}

void BM_ChooseTargetGrid(benchmark::State& state) {
    World w(static_cast<int>(state.range(0)));
    checkIdentical(w);
    for (auto _ : state) {
        w.roster->invalidateTargetGrid();  // a new frame: rebuilt once, at the first choice
        for (std::size_t i = 0; i < w.callers.size(); ++i) {
            NpcAgent& c = *w.callers[i];
            float d = 0.f;
            benchmark::DoNotOptimize(w.roster->nearestHostileGrid(
                c.gameObject(), c, c.transform().position(), w.radii[i], c.factionNum, d));
        }
    }
    bench::reportShareOfFrame(state);
    state.counters["choices_per_frame"] = static_cast<double>(w.callers.size());
}

BENCHMARK(BM_ChooseTargetScan)->Arg(100)->Arg(2000);
BENCHMARK(BM_ChooseTargetGrid)->Arg(100)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
