// Navigation on a hunting map (384 m of hilly terrain, 600 pines and
// boulders): the bake, the same bake loaded from the cache, and crowds of
// walking agents. Figures print at the end, as ratios and as fractions of a
// 16.7 ms frame measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/heightmap.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

// Each benchmark builds its own engine and map, times bakes or engine steps, and leaves its
// averages in namespace-level variables that main turns into the closing figures. The two crowd
// benchmarks share one path: build the map, bake, scatter a herd on the baked mesh, give every
// agent a goal, step 30 frames untimed, then time goal renewal together with the step. The bake
// has to come before the scattering, because agents are placed by sampling the mesh. Ground
// heights for terrain, agents and goals all derive from one function, so they agree without a
// lookup in the engine.
constexpr double kFrame = 1.0 / 60.0;

// The two products are bounded by 9 and 3, so heights stay within 12 m of zero. At the origin both
// products vanish and the height is 0.
float hills(float x, float z) {
    return 9.f * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
           3.f * std::sin(x * 0.07f + 1.f) * std::sin(z * 0.05f);
}

void buildMap(Engine& engine) {
    // 257 samples 1.5 m apart span 256 * 1.5 = 384 m, so a corner at -192 centres the map on the
    // origin.
    auto ground = std::make_shared<Heightmap>(
        Heightmap::fromFunction(257, 257, 1.5f, Vec3(-192.f, 0.f, -192.f), hills));
    // The batch stays open until the function returns, so the terrain and all 600 obstacles belong
    // to it.
    Engine::Batch batch(engine);
    engine.createObject("Terrain").addComponent<HeightfieldCollider>(ground);
    Random& rnd = engine.random();
    for (int i = 0; i < 600; ++i) {
        float x = rnd.range(-185.f, 185.f), z = rnd.range(-185.f, 185.f);
        // A remainder of 0 makes a boulder, so the 600 objects split into 200 boulders and 400
        // pines.
        GameObject& o = engine.createObject(i % 3 ? "Pine" : "Boulder");
        if (i % 3) {
            // The lift of 3 m is half the capsule's 6 m height, which stands the trunk's foot on
            // the ground.
            o.transform().setPosition(Vec3(x, ground->sample(x, z) + 3.f, z));
            auto& c = o.addComponent<CapsuleCollider>();
            c.setRadius(0.4f);
            c.setHeight(6.f);
            c.setStatic(true);
        } else {
            // The box is 2 m tall, so a lift of 0.6 m instead of 1 m leaves its lower 0.4 m sunk
            // in the ground at its centre.
            o.transform().setPosition(Vec3(x, ground->sample(x, z) + 0.6f, z));
            o.transform().setEulerAngles(Vec3(0.f, rnd.range(0.f, 360.f), 0.f));
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(rnd.range(1.5f, 4.f), 2.f, rnd.range(1.5f, 4.f)));
            c.setStatic(true);
        }
    }
}

std::filesystem::path cacheDir() {
    return std::filesystem::temp_directory_path() / "tq_nav_bench_cache";
}

double gBakeSeconds = 0.0, gLoadSeconds = 0.0;
int gPolygons = 0, gTiles = 0;

void BM_BakeHuntingMap(benchmark::State& state) {
    Engine engine(3);
    buildMap(engine);
    NavWorld& nav = NavWorld::of(engine);
    double total = 0.0;
    for (auto _ : state) {
        // The sum uses the duration each bake reports, so the closing figure is independent of the
        // time the library measures around the loop.
        total += nav.bake().seconds;
        gPolygons = nav.lastBake().polygons;
        gTiles = nav.lastBake().tiles;
    }
    gBakeSeconds = total / static_cast<double>(state.iterations());
    state.counters["polygons"] = gPolygons;
}
BENCHMARK(BM_BakeHuntingMap)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LoadHuntingMapFromCache(benchmark::State& state) {
    // An entry left by an earlier run would turn the first bake into a load, so the directory is
    // emptied before anything is baked.
    std::filesystem::remove_all(cacheDir());
    Engine engine(3);
    buildMap(engine);
    NavWorld& nav = NavWorld::of(engine);
    // The cache must be set up before the first bake, since that untimed bake leaves the entry
    // which the loop then loads.
    nav.setCacheDirectory(cacheDir());
    nav.setCacheThreshold(0.0);
    nav.bake();  // writes the entry
    double total = 0.0;
    bool cached = true;
    for (auto _ : state) {
        const NavBakeReport& r = nav.bake();
        // One bake that did not come from the cache turns this false for good, and the whole
        // benchmark is then reported as an error.
        cached = cached && r.fromCache;
        total += r.seconds;
    }
    gLoadSeconds = total / static_cast<double>(state.iterations());
    if (!cached) state.SkipWithError("the cache was not used");
    std::filesystem::remove_all(cacheDir());
}
BENCHMARK(BM_LoadHuntingMapFromCache)->Iterations(5)->Unit(benchmark::kMillisecond);

// Agents wander among the trees, each taking a new goal every 0.3 s as the
// animals' loops do; the frame time is the engine step (navigation is all
// that runs).
// `n` walking agents at random places on the mesh within `half` metres of
// the centre along both axes, created in one batch.
std::vector<NavAgent*> scatterHerd(Engine& engine, NavWorld& nav, int n, float half) {
    std::vector<NavAgent*> herd;
    Random& rnd = engine.random();
    Engine::Batch batch(engine);
    // Points that miss the mesh are drawn again, so the herd has exactly n agents. The loop ends
    // only if the square holds enough ground that the mesh covers.
    while (static_cast<int>(herd.size()) < n) {
        Vec3 p(rnd.range(-half, half), 0.f, rnd.range(-half, half)), onMesh;
        // The probe starts at terrain height and reaches 2 m; the agent is then put at the point
        // found on the mesh, not at the point drawn.
        if (!nav.samplePosition(Vec3(p.x, hills(p.x, p.z), p.z), 2.f, onMesh)) continue;
        GameObject& o = engine.createObject("Deer");
        o.transform().setPosition(onMesh);
        NavAgent& a = o.addComponent<NavAgent>();
        a.speed = 3.f;
        // The engine owns the components and the herd only borrows their addresses, so it must not
        // be used after the engine is gone.
        herd.push_back(&a);
    }
    return herd;
}

// Mean seconds per timed frame, by herd size. The library may call a benchmark several times while
// it settles the iteration count; each call overwrites the entry, so the last one stands.
std::map<int, double> gFrameSeconds;

void BM_AgentsWalking(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Engine engine(5);
    buildMap(engine);
    NavWorld& nav = NavWorld::of(engine);
    nav.bake();
    const std::vector<NavAgent*> herd = scatterHerd(engine, nav, n, 90.f);
    Random& rnd = engine.random();
    // A goal lies up to 25 m away along each axis from where the agent is now, at the terrain's
    // height there.
    auto newGoal = [&](NavAgent& a) {
        Vec3 p = a.transform().position();
        Vec3 g(p.x + rnd.range(-25.f, 25.f), 0.f, p.z + rnd.range(-25.f, 25.f));
        a.setDestination(Vec3(g.x, hills(g.x, g.z), g.z));
    };
    for (NavAgent* a : herd) newGoal(*a);
    for (int i = 0; i < 30; ++i) engine.step(kFrame);  // get going
    // Renewing every 0.3 s means once in 18 frames at 60 Hz. For 200 agents, 200 / 18 gives 11 a
    // frame, so a full round takes just over 18 frames. The minimum of 1 keeps a herd smaller than
    // 18 from getting no new goals.
    const std::size_t perFrame = std::max<std::size_t>(1, herd.size() / 18);
    std::size_t next = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        // The counter runs on across frames and wraps by the modulo, so agents take turns in herd
        // order. Setting goals is part of the timed work.
        for (std::size_t k = 0; k < perFrame; ++k) newGoal(*herd[next++ % herd.size()]);
        engine.step(kFrame);
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count() /
               static_cast<double>(state.iterations());
    gFrameSeconds[n] = s;
    int moving = 0;
    // Counts agents faster than 0.5 after the last step, against a set speed of 3, to show that
    // the herd was really walking while it was timed.
    for (NavAgent* a : herd) moving += glm::length(a->velocity()) > 0.5f ? 1 : 0;
    state.counters["frame_pct"] = 100.0 * s / kFrame;
    state.counters["moving"] = moving;
}
// main looks these four counts up by value, so a count removed here prints as -1 there.
BENCHMARK(BM_AgentsWalking)->Arg(200)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same walking at one density whatever the herd's size: the herd spreads
// over a square that grows with it (160 agents a hectare: 250 in a square of
// 125 m, 2,000 in one of 354 m), so that the cost per agent shows how
// steering scales rather than how crowded it gets. With a viewer, a camera
// and the player stand at the middle looking north, and the agents out of
// their sight steer cheaply (NavWorld's unwatched agents).
std::map<std::pair<int, bool>, double> gDenseSeconds;

void BM_CrowdAtOneDensity(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool viewer = state.range(1) != 0;
    // The density is 0.016 agents per square metre. For 250 agents the area is 15,625 square
    // metres and half the side 62.5 m; for 2,000 half is about 177 m, still inside the map's 192
    // m.
    const float half = 0.5f * std::sqrt(static_cast<float>(n) / 0.016f);
    Engine engine(9);
    buildMap(engine);
    if (viewer) {
        GameObject& player = engine.createObject("Player");
        player.setTag("Player");
        player.transform().setPosition({0.f, hills(0.f, 0.f) + 1.f, 0.f});
        // The camera is a child of the player, so its 0.7 m adds to the player's 1 m and the eye
        // is 1.7 m above the ground.
        GameObject& eye = engine.createObject("Main Camera", &player.transform());
        eye.transform().setLocalPosition({0.f, 0.7f, 0.f});
        eye.addComponent<render::Camera>();
    }
    NavWorld& nav = NavWorld::of(engine);
    nav.bake();
    const std::vector<NavAgent*> herd = scatterHerd(engine, nav, n, half);
    Random& rnd = engine.random();
    auto newGoal = [&](NavAgent& a) {
        Vec3 p = a.transform().position();
        // Clamping keeps goals inside the square; otherwise the herd would spread outwards and its
        // density would fall. With half at 62.5, an agent at 50 that draws +25 is sent to 62.5.
        float gx = std::clamp(p.x + rnd.range(-25.f, 25.f), -half, half);
        float gz = std::clamp(p.z + rnd.range(-25.f, 25.f), -half, half);
        a.setDestination(Vec3(gx, hills(gx, gz), gz));
    };
    for (NavAgent* a : herd) newGoal(*a);
    for (int i = 0; i < 30; ++i) engine.step(kFrame);
    const std::size_t perFrame = std::max<std::size_t>(1, herd.size() / 18);
    std::size_t next = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        for (std::size_t k = 0; k < perFrame; ++k) newGoal(*herd[next++ % herd.size()]);
        engine.step(kFrame);
    }
    double s = std::chrono::duration<double>(Clock::now() - t0).count() /
               static_cast<double>(state.iterations());
    gDenseSeconds[{n, viewer}] = s;
    state.counters["unwatched"] = static_cast<double>(nav.unwatchedCount());
    int moving = 0;
    for (NavAgent* a : herd) moving += glm::length(a->velocity()) > 0.5f ? 1 : 0;
    state.counters["frame_pct"] = 100.0 * s / kFrame;
    // Seconds become microseconds and are shared among the herd: 2 ms for 1,000 agents is 2 us
    // each.
    state.counters["us_per_agent"] = 1e6 * s / n;
    state.counters["moving"] = moving;
}
BENCHMARK(BM_CrowdAtOneDensity)
    ->ArgsProduct({{250, 1000, 2000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Testing with count first keeps operator[] from inserting a zero for a benchmark that was
    // filtered out; -1 marks such a figure.
    auto pct = [](int n) {
        return gFrameSeconds.count(n) ? 100.0 * gFrameSeconds[n] / kFrame : -1.0;
    };
    std::printf("\nnavigation figures (hunting map 384 m, 600 obstacles; one run)\n");
    std::printf(
        "  bake: %.0f ms (%d polygons, %d tiles); from the cache: %.1f ms; cache is %.0f x faster "
        "(goal >= 10)\n",
        gBakeSeconds * 1e3, gPolygons, gTiles, gLoadSeconds * 1e3,
        gLoadSeconds > 0 ? gBakeSeconds / gLoadSeconds : -1.0);
    std::printf("  200 agents walking: %.2f %% of a 16.7 ms frame (goal <= 5 %%)\n", pct(200));
    std::printf(
        "  250 / 500 / 1000 agents: %.2f / %.2f / %.2f %% of a frame; 1000 costs %.1f x 250\n",
        pct(250), pct(500), pct(1000),
        gFrameSeconds.count(250) ? gFrameSeconds[1000] / gFrameSeconds[250] : -1.0);
    for (bool viewer : {false, true}) {
        auto share = [&](int n) {
            return gDenseSeconds.count({n, viewer}) ? 100.0 * gDenseSeconds[{n, viewer}] / kFrame
                                                    : -1.0;
        };
        auto perAgent = [&](int n) {
            return gDenseSeconds.count({n, viewer}) ? 1e6 * gDenseSeconds[{n, viewer}] / n : -1.0;
        };
        // The last figure divides the cost per agent at 2,000 by that at 250, so 1.0 would mean
        // cost growing in step with the herd. A missing 250 run yields -1 from perAgent, which the
        // test for a positive value catches.
        std::printf(
            "  one density, %s: 250 / 1000 / 2000 agents %.2f / %.2f / %.2f %% of a frame; per "
            "agent %.2f / %.2f / %.2f us; per agent 2000 / 250: %.2f (goal <= 1.3)\n",
            viewer ? "player and camera at the middle" : "no viewer (all steer in full)",
            share(250), share(1000), share(2000), perAgent(250), perAgent(1000), perAgent(2000),
            perAgent(250) > 0 ? perAgent(2000) / perAgent(250) : -1.0);
    }
    return 0;
}
