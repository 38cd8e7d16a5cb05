// Colliders joining a running world: 2,000 objects come one batch each into
// a level that holds a floor (open ground, as the spawn benchmark's), or a
// floor and a forest of 2,000 static pine colliders; first bare, then each
// with a box collider, so that the difference is what joining costs. A world
// that had a herd and lost it takes the next one in its freed room.
// Figures print as milliseconds for the 2,000 and as fractions of a 16.7 ms
// frame, measured in this run (the median of five runs, the machine being
// shared).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

// Each iteration builds a fresh level, optionally creates and destroys a first herd, then times
// only the creation of 2,000 objects and checks the collider count before tearing the level down.
// Each repetition adds one mean to a table keyed by level and case. main takes medians from that
// table and subtracts the bare case from the others, so the bare run is the baseline the other
// figures rest on.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kCount = 2000;
constexpr int kRuns = 5;

struct Level {
    Engine engine{7};

    explicit Level(bool forest) {
        Engine::Batch batch(engine);
        GameObject& floor = engine.createObject("Floor");
        // The floor is 1 m thick, so a centre at -0.5 puts its top at height 0, where the herd
        // stands.
        floor.transform().setPosition({0.f, -0.5f, 0.f});
        auto& ground = floor.addComponent<BoxCollider>();
        ground.setSize({300.f, 1.f, 300.f});
        ground.setStatic(true);
        Random& r = engine.random();
        // The forest flag sits in the loop condition, so open ground runs no iterations and draws
        // no random numbers.
        for (int i = 0; forest && i < 2000; ++i) {
            GameObject& t = engine.createObject("Pine");
            t.transform().setPosition({r.range(-140.f, 140.f), 3.f, r.range(-140.f, 140.f)});
            auto& c = t.addComponent<CapsuleCollider>();
            c.setRadius(0.4f);
            c.setHeight(6.f);
            c.setStatic(true);
        }
    }

    std::vector<GameObject*> herd(Random& r, bool withCollider) {
        std::vector<GameObject*> made;
        // Reserving up front keeps regrowth of the vector out of the timed creation.
        made.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            // The batch closes at the end of each pass, so every object joins the world by itself.
            // Moved outside the loop, it would measure one join of 2,000 objects.
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Deer");
            o.setLayer(11);
            o.transform().setPosition({r.range(-140.f, 140.f), 0.f, r.range(-140.f, 140.f)});
            if (withCollider) {
                auto& box = o.addComponent<BoxCollider>();
                box.setSize({0.6f, 1.9f, 1.6f});
                // A centre at 0.95, half the 1.9 m height, puts the bottom of the box at the
                // object's origin.
                box.setCenter({0.f, 0.95f, 0.1f});
            }
            made.push_back(&o);
        }
        return made;
    }
};

enum Case { kBare, kColliders, kCollidersAgain, kCaseCount };
const char* const kCaseNames[kCaseCount] = {
    "bare objects", "objects with a box collider",
    "objects with a box collider, into the room a lost herd left"};
const char* const kLevelNames[2] = {"open ground", "forest of 2,000 pine colliders"};
std::map<std::pair<int, int>, std::vector<double>> gMs;  // by level, case

// Takes its argument by value, so sorting leaves the stored runs in order. Five values give index
// 2, the middle one; the vector must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_AddColliders(benchmark::State& state) {
    const int forest = static_cast<int>(state.range(0));
    const int which = static_cast<int>(state.range(1));
    // Colliders in the level before the herd: the floor alone, or the floor and 2,000 pines.
    const std::size_t before = forest ? 2001 : 1;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>(forest != 0);
        for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        // A generator of its own, seeded anew in each iteration, gives every iteration of a case
        // the same positions.
        Random r(5);
        if (which == kCollidersAgain) {
            // The first herd is destroyed and three steps run before the clock starts, so the
            // timed herd joins a world that has already let the old one go.
            for (GameObject* o : level->herd(r, true)) level->engine.destroy(o);
            for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        }
        state.ResumeTiming();
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(level->herd(r, which != kBare));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        const std::size_t want = before + (which != kBare ? kCount : 0);
        // The count must match exactly: with the forest and colliders, 2,001 + 2,000 = 4,001. A
        // first herd not fully removed would fail this too.
        if (PhysicsWorld::of(level->engine).colliderCount() != want) {
            state.SkipWithError("colliders missing from the world");
            return;
        }
        // The level is destroyed while timing is paused, so its teardown does not count.
        level.reset();
        state.ResumeTiming();
    }
    auto& runs = gMs[{forest, which}];
    // The iteration count is fixed, so each repetition calls the function once and adds one mean
    // in milliseconds.
    runs.push_back(1e3 * total / static_cast<double>(state.iterations()));
    state.counters["herd_ms"] = runs.back();
    state.SetLabel(std::string(kLevelNames[forest]) + ": " + kCaseNames[which]);
}
BENCHMARK(BM_AddColliders)
    ->ArgsProduct({{0, 1}, {kBare, kColliders, kCollidersAgain}})
    ->Iterations(5)
    ->Repetitions(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\ncolliders joining (2,000 objects, one batch each; one run, median of %d)\n",
                kRuns);
    for (int forest = 0; forest < 2; ++forest) {
        // Without the bare case there is nothing to subtract, so the whole level is left out.
        if (!gMs.count({forest, kBare})) continue;
        std::printf(" %s\n", kLevelNames[forest]);
        const double bare = median(gMs[{forest, kBare}]);
        for (int c = 0; c < kCaseCount; ++c) {
            if (!gMs.count({forest, c})) continue;
            const double ms = median(gMs[{forest, c}]);
            std::printf("  %s: %.2f ms = %.1f %% of a 16.7 ms frame", kCaseNames[c], ms,
                        100.0 * ms * 1e-3 / kFrame);
            // If bare objects take 4 ms and those with colliders 6 ms, the colliders cost 2 ms, or
            // 1 us each over 2,000.
            if (c != kBare)
                std::printf("; the colliders themselves %.2f ms (%.3f us each)", ms - bare,
                            1e3 * (ms - bare) / kCount);
            std::printf("\n");
        }
    }
    return 0;
}
