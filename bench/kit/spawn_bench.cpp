// Bringing many animals into a running level: each is built in its own batch
// (model, body, damage receiver, agent, and for walking animals a navigation
// agent), enters the roster and finds the player; a tenth of a second later
// every walking one re-places its navigation agent. The level already holds a player, the "NPC
// Manager" and a forest of 2,000 trees, so that anything scanning the scene per animal shows.
// A second set brings 2,000 bare objects, then 2,000 with only a box collider and 2,000 with only
// a navigation agent, to show what each part costs. Figures print as milliseconds for the whole
// herd and fractions of a 16.7 ms frame, measured in this run (the median of five runs of each
// case, the machine being shared). The animals share a material per kind, as the game's do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/player_builder.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kSide = 300.f;  // metres of flat ground

struct Level {
    Engine engine{11};
    std::shared_ptr<render::Mesh> body = render::meshes::box(Vec3(0.5f, 1.f, 1.3f));
    // One per kind of animal, as the game's species and standing targets have.
    std::shared_ptr<render::Material> coat = render::Material::lit(Vec4(1.f));

    Level() {
        Engine::Batch batch(engine);
        GameObject& floor = engine.createObject("Floor");
        floor.transform().setPosition({0.f, -0.5f, 0.f});
        auto& ground = floor.addComponent<BoxCollider>();
        ground.setSize({kSide, 1.f, kSide});
        ground.setStatic(true);
        auto trunk = render::meshes::box(Vec3(0.4f, 6.f, 0.4f));
        auto bark = render::Material::lit(Vec4(0.3f, 0.5f, 0.2f, 1.f));
        Random& r = engine.random();
        for (int i = 0; i < 2000; ++i) {
            GameObject& t = engine.createObject("Pine");
            t.transform().setPosition({r.range(-140.f, 140.f), 3.f, r.range(-140.f, 140.f)});
            t.addComponent<render::MeshRenderer>(trunk, bark);
        }
        kit::PlayerRig rig = kit::buildPlayer(engine, {});
        kit::armPlayer(engine, *rig.player, *rig.weapons);
        engine.createObject("NPC Manager").addComponent<NpcRoster>();
    }

    void spawn(const Vec3& at, bool walks) {
        Engine::Batch batch(engine);
        GameObject& o = engine.createObject("Deer");
        o.setLayer(kit::kNpcLayer);
        o.setTag(kit::kFleshTag);
        o.transform().setPosition(at);
        o.addComponent<render::MeshRenderer>(body, coat);
        auto& box = o.addComponent<BoxCollider>();
        box.setSize({0.6f, 1.9f, 1.6f});
        box.setCenter({0.f, 0.95f, 0.1f});
        o.addComponent<DamageReceiver>().hitPoints = 60.f;
        if (walks) o.addComponent<NavAgent>();
        o.addComponent<NpcAgent>();
    }
};

// Walking herds come into a crowd that grows as they come, or into one the
// level made room in for the whole herd.
enum Herd { kStanding, kWalking, kWalkingReserved, kHerdCount };
const char* const kHerdNames[kHerdCount] = {"standing", "walking (navigation agent)",
                                            "walking, crowd reserved for the herd"};
// Each case runs several times (the machine is shared); the printout takes the
// median of the runs.
template <class Key>
struct Runs {
    std::map<Key, std::vector<double>> ms;
    double add(const Key& k, double v) {
        ms[k].push_back(v);
        return v;
    }
    bool count(const Key& k) const { return ms.count(k) != 0; }
    double operator[](const Key& k) const {
        std::vector<double> v = ms.at(k);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};
Runs<std::pair<int, int>> gSpawnMs, gReplaceMs;
Runs<int> gPartMs;
constexpr int kRuns = 5;

// Where a herd's time goes: 2,000 objects in the same level, each in its own
// batch, carrying one part of an animal only.
enum Part { kBareObject, kBody, kNavAgent, kPartCount };
const char* const kPartNames[kPartCount] = {"bare object (name, layer, tag, position)",
                                            "object + box collider", "object + navigation agent"};

void BM_SpawnParts(benchmark::State& state) {
    const int part = static_cast<int>(state.range(0));
    constexpr int kCount = 2000;
    double total = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        NavWorld::of(level->engine).bake();
        for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        Random r(5);
        state.ResumeTiming();
        auto t0 = Clock::now();
        for (int i = 0; i < kCount; ++i) {
            Engine::Batch batch(level->engine);
            GameObject& o = level->engine.createObject("Deer");
            o.setLayer(kit::kNpcLayer);
            o.setTag(kit::kFleshTag);
            o.transform().setPosition({r.range(-140.f, 140.f), 0.f, r.range(-140.f, 140.f)});
            if (part == kBody) {
                auto& box = o.addComponent<BoxCollider>();
                box.setSize({0.6f, 1.9f, 1.6f});
                box.setCenter({0.f, 0.95f, 0.1f});
            } else if (part == kNavAgent) {
                o.addComponent<NavAgent>();
            }
        }
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        state.PauseTiming();
        level.reset();
        state.ResumeTiming();
    }
    state.counters["spawn_ms"] =
        gPartMs.add(part, 1e3 * total / static_cast<double>(state.iterations()));
    state.SetLabel(kPartNames[part]);
}
BENCHMARK(BM_SpawnParts)
    ->DenseRange(0, kPartCount - 1)
    ->Iterations(3)
    ->Repetitions(kRuns)
    ->Unit(benchmark::kMillisecond);

void BM_SpawnAnimals(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int herd = static_cast<int>(state.range(1));
    const bool walks = herd != kStanding;
    double spawn = 0.0, replace = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto level = std::make_unique<Level>();
        NavWorld::of(level->engine).bake();
        if (herd == kWalkingReserved) NavWorld::of(level->engine).reserveAgents(n);
        for (int i = 0; i < 3; ++i) level->engine.step(kFrame);
        Random r(5);
        state.ResumeTiming();

        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i)
            level->spawn({r.range(-140.f, 140.f), 0.f, r.range(-140.f, 140.f)}, walks);
        auto t1 = Clock::now();
        // The frame in which every spawn sequence re-places its agent.
        double worst = 0.0;
        for (int f = 0; f < 9; ++f) {
            auto a = Clock::now();
            level->engine.step(kFrame);
            worst = std::max(worst, std::chrono::duration<double>(Clock::now() - a).count());
        }
        spawn += std::chrono::duration<double>(t1 - t0).count();
        replace += worst;

        state.PauseTiming();
        if (level->engine.findObjectOfType<NpcRoster>()->count() != static_cast<std::size_t>(n)) {
            state.SkipWithError("the roster missed animals");
            return;  // timing stays paused: a skipped run records nothing
        }
        level.reset();
        state.ResumeTiming();
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["spawn_ms"] = gSpawnMs.add({n, herd}, 1e3 * spawn / it);
    state.counters["next_frames_worst_ms"] = gReplaceMs.add({n, herd}, 1e3 * replace / it);
    state.SetLabel(kHerdNames[herd]);
}
BENCHMARK(BM_SpawnAnimals)
    ->Args({500, kStanding})
    ->Args({2000, kStanding})
    ->Args({500, kWalking})
    ->Args({2000, kWalking})
    ->Args({500, kWalkingReserved})
    ->Args({2000, kWalkingReserved})
    ->Iterations(3)
    ->Repetitions(kRuns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nspawning figures (2,000 trees, player, roster; one run, median of %d)\n", kRuns);
    for (int herd = 0; herd < kHerdCount; ++herd) {
        for (int n : {500, 2000}) {
            if (!gSpawnMs.count({n, herd})) continue;
            const double ms = gSpawnMs[{n, herd}];
            std::printf(
                "  %d animals, %s: created in %.2f ms = %.1f %% of a 16.7 ms frame (%.4f ms each); "
                "worst of the next frames (agents re-placed): %.1f %% of a frame\n",
                n, kHerdNames[herd], ms, 100.0 * ms * 1e-3 / kFrame, ms / n,
                100.0 * gReplaceMs[{n, herd}] * 1e-3 / kFrame);
        }
        if (gSpawnMs.count({500, herd}) && gSpawnMs.count({2000, herd}))
            std::printf("  %s: per animal, 2000 / 500 = %.2f (1.0 is linear)\n", kHerdNames[herd],
                        (gSpawnMs[{2000, herd}] / 2000) / (gSpawnMs[{500, herd}] / 500));
    }
    std::printf("  goal: 2000 animals created in <= 5 ms\n");
    if (gPartMs.count(kBareObject)) {
        std::printf("parts of the herd (2000 each, same level; one run, median of %d)\n", kRuns);
        const double bare = gPartMs[kBareObject];
        for (int p = 0; p < kPartCount; ++p) {
            if (!gPartMs.count(p)) continue;
            std::printf("  %s: %.2f ms = %.1f %% of a 16.7 ms frame", kPartNames[p], gPartMs[p],
                        100.0 * gPartMs[p] * 1e-3 / kFrame);
            if (p != kBareObject)
                std::printf("; the part itself %.2f ms (%.4f ms each)", gPartMs[p] - bare,
                            (gPartMs[p] - bare) / 2000);
            std::printf("\n");
        }
    }
    return 0;
}
