// Physics queries in a hunting-sized world: 400 m of terrain and 2,000
// colliders (pines, boulders, animals). Figures print at the end, as ratios
// and as fractions of a 16.7 ms frame measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/heightmap.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

// One world, built on first use and shared by all the benchmarks, holds the terrain, the colliders
// and precomputed query inputs, so neither setup nor random draws fall inside a timed loop. The
// ray benchmarks pass a query to a common runner, which cycles through the segments and stores the
// mean time under a figure name. The camera benchmark times every cast separately because it needs
// a percentile. main builds the world, runs the benchmarks and then forms ratios by looking up the
// same figure names.
constexpr double kFrame = 1.0 / 60.0;
constexpr int kTerrainLayer = 8;
constexpr int kSegments = 2048;

float hills(float x, float z) {
    return 9.f * std::sin(x * 0.021f) * std::cos(z * 0.017f) +
           3.f * std::sin(x * 0.07f + 1.f) * std::sin(z * 0.05f);
}

// Holds two end points; the queries derive direction and length from them.
struct Segment {
    Vec3 from, to;
};

// The world, built once for every benchmark.
struct HuntingWorld {
    Engine engine{42};
    std::shared_ptr<Heightmap> ground;
    std::vector<Segment> sight;      // 30 m, eye to eye
    std::vector<Segment> shortRays;  // 20 m along the ground
    std::vector<Segment> longRays;   // 200 m, same starts and directions
    std::vector<Vec3> heads;         // third-person camera origins

    HuntingWorld() {
        // 201 samples 2 m apart span 400 m, centred on the origin by the corner at -200.
        ground = std::make_shared<Heightmap>(
            Heightmap::fromFunction(201, 201, 2.f, Vec3(-200.f, 0.f, -200.f), hills));
        Engine::Batch batch(engine);
        GameObject& t = engine.createObject("Terrain");
        // No other object here is put on this layer, which lets the heightfield benchmarks single
        // out the terrain with a mask.
        t.setLayer(kTerrainLayer);
        t.addComponent<HeightfieldCollider>(ground);
        Random& rnd = engine.random();
        // Returns a point the given distance above the terrain, using the same heightmap the
        // collider was given.
        auto onGround = [&](float x, float z, float up) {
            return Vec3(x, ground->sample(x, z) + up, z);
        };
        for (int i = 0; i < 2000; ++i) {
            float x = rnd.range(-195.f, 195.f), z = rnd.range(-195.f, 195.f);
            GameObject& o = engine.createObject("Thing");
            // The index picks the kind: 1,400 pines, 400 boulders, and the remaining 200 animals.
            if (i < 1400) {  // pines
                o.transform().setPosition(onGround(x, z, 3.f));
                auto& c = o.addComponent<CapsuleCollider>();
                c.setRadius(0.4f);
                c.setHeight(6.f);
                c.setStatic(true);
            } else if (i < 1800) {  // boulders
                o.transform().setPosition(onGround(x, z, 0.5f));
                o.transform().setEulerAngles(Vec3(0.f, rnd.range(0.f, 360.f), 0.f));
                auto& c = o.addComponent<BoxCollider>();
                c.setSize(Vec3(rnd.range(1.f, 3.f), rnd.range(0.8f, 2.f), rnd.range(1.f, 3.f)));
                c.setStatic(true);
            } else {  // animals
                // Animals are the one kind not marked static. Their capsule is centred at 0.7,
                // half its 1.4 m height, so the origin is at the feet.
                o.setLayer(11);
                o.transform().setPosition(onGround(x, z, 0.f));
                auto& c = o.addComponent<CapsuleCollider>();
                c.setRadius(0.4f);
                c.setHeight(1.4f);
                c.setCenter(Vec3(0.f, 0.7f, 0.f));
            }
        }
        for (int i = 0; i < kSegments; ++i) {
            float x = rnd.range(-170.f, 170.f), z = rnd.range(-170.f, 170.f);
            float a = rnd.range(0.f, 6.2831853f);
            // A unit vector in the horizontal plane, so the factors below are distances in metres.
            Vec3 dir(std::cos(a), 0.f, std::sin(a));
            Vec3 e = onGround(x, z, 1.2f);
            Vec3 far = e + dir * 30.f;
            // The far end is set to eye height above its own ground, so 30 m is the horizontal
            // distance; with a rise of 4 m the segment is about 30.3 m long.
            sight.push_back({e, onGround(far.x, far.z, 1.2f)});
            Vec3 s = onGround(x, z, 1.5f);
            // These rays stay level at the height of their start and do not follow the terrain.
            // The long ray extends the short one tenfold from the same start, so the two figures
            // differ only in length.
            shortRays.push_back({s, s + dir * 20.f});
            longRays.push_back({s, s + dir * 200.f});
            heads.push_back(onGround(x, z, 1.9f));
        }
    }
    PhysicsWorld& physics() { return PhysicsWorld::of(engine); }
};

// The static local is built on the first call and then reused, which also keeps references into
// its vectors valid across benchmarks.
HuntingWorld& world() {
    static HuntingWorld w;
    return w;
}

std::map<std::string, double> gNanos;  // mean ns per query, by figure name

// The clock covers the whole loop, including the choice of segment, and the total is divided by
// the number of queries. A later call with the same figure name replaces the earlier mean. The
// segment list must not be empty, as its size is the divisor of the modulo.
template <class Query>
void runQueries(benchmark::State& state, const std::vector<Segment>& segs, const char* figure,
                Query q) {
    std::size_t i = 0, n = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        const Segment& s = segs[i++ % segs.size()];
        // Keeps the compiler from dropping a query whose result is otherwise unused.
        benchmark::DoNotOptimize(q(s));
        ++n;
    }
    double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                static_cast<double>(n);
    gNanos[figure] = ns;
    state.SetItemsProcessed(static_cast<std::int64_t>(n));
}

void BM_RayClosest(benchmark::State& state) {
    PhysicsWorld& p = world().physics();
    runQueries(state, world().sight, "closest", [&](const Segment& s) {
        RaycastHit hit;
        // The segment's length is passed as the maximum distance, so the ray ends at the far eye.
        return p.raycast(s.from, s.to - s.from, hit, glm::length(s.to - s.from));
    });
}
BENCHMARK(BM_RayClosest);

void BM_RayAllHits(benchmark::State& state) {
    PhysicsWorld& p = world().physics();
    // Declared outside the query so that one vector serves every call instead of a new one being
    // made each time.
    std::vector<RaycastHit> hits;
    runQueries(state, world().sight, "all", [&](const Segment& s) {
        return p.raycastAll(s.from, s.to - s.from, hits, glm::length(s.to - s.from));
    });
}
BENCHMARK(BM_RayAllHits);

// Both lengths use the all-hits query limited to the terrain's layer, so trees, boulders and
// animals do not affect the ratio.
void heightfieldRays(benchmark::State& state, const std::vector<Segment>& segs,
                     const char* figure) {
    PhysicsWorld& p = world().physics();
    std::vector<RaycastHit> hits;
    runQueries(state, segs, figure, [&](const Segment& s) {
        return p.raycastAll(s.from, s.to - s.from, hits, glm::length(s.to - s.from),
                            layerMask({kTerrainLayer}));
    });
}
void BM_HeightfieldRay20m(benchmark::State& state) {
    heightfieldRays(state, world().shortRays, "terrain20");
}
void BM_HeightfieldRay200m(benchmark::State& state) {
    heightfieldRays(state, world().longRays, "terrain200");
}
BENCHMARK(BM_HeightfieldRay20m);
BENCHMARK(BM_HeightfieldRay200m);

// One cast per camera frame: 0.3 m sphere, 6.5 m back from the player's head.
double gSpherePercentile99 = 0.0, gSphereMedian = 0.0;
void BM_SphereCastCamera(benchmark::State& state) {
    PhysicsWorld& p = world().physics();
    const auto& heads = world().heads;
    std::vector<double> us;
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec3& head = heads[i % heads.size()];
        // The angle grows by a fixed 2.399963 radians per cast, so successive casts point in
        // different directions, and the sequence is the same in every run.
        float a = static_cast<float>(i) * 2.399963f;
        Vec3 back(std::cos(a) * 0.9f, 0.3f, std::sin(a) * 0.9f);
        ++i;
        RaycastHit hit;
        // The clock is read around each cast alone; a mean over the loop would hide the rare slow
        // casts that the percentile is meant to show.
        auto t0 = Clock::now();
        bool h = p.sphereCast(head, 0.3f, back, hit, 6.5f);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(h);
    }
    std::sort(us.begin(), us.end());
    gSphereMedian = us[us.size() / 2];
    // With 20,000 sorted samples this is index 19,800, leaving about 200 slower casts above it;
    // the median is index 10,000.
    gSpherePercentile99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["p99_us"] = gSpherePercentile99;
    state.counters["p99_frame_pct"] = 100.0 * gSpherePercentile99 * 1e-6 / kFrame;
}
// The fixed count gives the percentile enough samples and takes each of the 2,048 heads nine or
// ten times.
BENCHMARK(BM_SphereCastCamera)->Iterations(20000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    world();  // build outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Both names are checked before operator[] is used, so a benchmark left out by a filter gives
    // -1 and no division by zero.
    auto ratio = [](const char* a, const char* b) {
        return gNanos.count(a) && gNanos.count(b) && gNanos[b] > 0 ? gNanos[a] / gNanos[b] : -1.0;
    };
    std::printf("\nphysics figures (terrain 400 m, 2000 colliders; one run)\n");
    std::printf("  all-hits / closest ray, same 30 m sight lines:  %.2f  (goal <= 3)\n",
                ratio("all", "closest"));
    std::printf("  200 m / 20 m ray over the heightfield:         %.2f  (goal <= 3)\n",
                ratio("terrain200", "terrain20"));
    // Microseconds are turned into seconds before dividing by the frame: 50 us is 0.3 % of it.
    std::printf(
        "  camera sphere cast p99: %.2f us = %.3f %% of a 16.7 ms frame (median %.2f us; goal <= 3 "
        "%%)\n",
        gSpherePercentile99, 100.0 * gSpherePercentile99 * 1e-6 / kFrame, gSphereMedian);
    return 0;
}
