// The hunt's added senses on a level of 200 animals with wind, headless:
// the time per frame of the senses (hearing, sight rays, scent, alarms,
// awareness) and the blood trail behind the wounded, at the median and the
// 99th percentile of the frames measured as a share of a 16.7 ms frame, and
// the allocations (operator new) those two make per frame in play. And the
// posed hit zones of 200 model animals: their posing and one shot's pick.
//
// The level has bushes, more than any place's (800, two to a 10 m square):
// each animal near enough to notice the hunter tests its line to him
// against them.
//
// A probe component created just before the senses and one just after them
// bracket their update; nothing else runs between.
#include <benchmark/benchmark.h>

#include "herd_scene.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "ai/bush_cover.h"
#include "ai/hunt_senses.h"
#include "ai/posed_zones.h"
#include "ai/wind.h"
#include "camera/camera_control.h"
#include "content/animal_agent.h"
#include "content/blood_trail.h"
#include "content/species.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_route.h"
#include "platform/kit/weapon_rack.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"

namespace {
thread_local bool gCounting = false;
thread_local int gPart = 0;  // 0 the senses, 1 the blood trail
std::atomic<long> gAllocations{0};
std::atomic<long> gByPart[2]{};

void* allocate(std::size_t n) {
    if (gCounting) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        gByPart[gPart].fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kHalfWorld = 100.f;

struct Marks {
    Clock::time_point before, after;
};

// Brackets the senses in the update phase: one created before, one after.
class Probe : public Component {
  public:
    Clock::time_point* mark = nullptr;
    bool starts = false;
    int part = 0;

  protected:
    void update() override {
        if (mark) *mark = Clock::now();
        gCounting = starts;
        gPart = part;
    }
};

using bench::locomotion;
using bench::solid;

// As the animal benchmark's level, each animal with its hunt profile: deer
// (prey) on watch or short routes, one in eight a wolf; one in ten wounded.
void buildWorld(Engine& e, int count, Marks& marks) {
    Engine::Batch batch(e);
    Random& rng = e.random();
    solid(e, "Ground", Vec3(0.f, -0.5f, 0.f), Vec3(2.f * kHalfWorld, 1.f, 2.f * kHalfWorld),
          kit::kTerrainLayer);
    for (int i = 0; i < 120; ++i)
        solid(e, "Rock" + std::to_string(i),
              Vec3(rng.range(-kHalfWorld, kHalfWorld), 0.75f, rng.range(-kHalfWorld, kHalfWorld)),
              Vec3(rng.range(1.f, 4.f), 1.5f, rng.range(1.f, 4.f)), kit::kWorldLayer);
    e.createObject("NPC Manager").addComponent<NpcRoster>();
    kit::PlayerSettings ps;
    kit::PlayerRig rig = kit::buildPlayer(e, ps);
    kit::ArmedPlayer arms = kit::armPlayer(e, *rig.player, *rig.weapons);
    CameraControl& view = rig.camera->addComponent<CameraControl>();
    view.playerObj = rig.player;
    view.weaponObj = rig.weapons;

    const auto controller = locomotion();
    for (int i = 0; i < count; ++i) {
        const Vec3 at(rng.range(-kHalfWorld + 2.f, kHalfWorld - 2.f), 0.f,
                      rng.range(-kHalfWorld + 2.f, kHalfWorld - 2.f));
        GameObject& o = e.createObject("Animal" + std::to_string(i));
        o.setLayer(kit::kNpcLayer);
        o.transform().setPosition(at);
        o.transform().setEulerAngles({0.f, rng.range(0.f, 360.f), 0.f});
        auto& body = o.addComponent<BoxCollider>();
        body.setSize(Vec3(0.6f, 1.9f, 1.9f));
        body.setCenter(Vec3(0.f, 0.95f, 0.f));
        o.addComponent<NavAgent>();
        GameObject& model = e.createObject("Model", &o.transform());
        model.addComponent<Animator>(controller);
        AI& ai = o.addComponent<AI>();
        ai.objectWithAnims = &model;
        ai.factionNum = i % 8 == 0 ? 2 : 1;
        if (i % 2 == 0) {
            auto& route = e.createObject("Route" + std::to_string(i)).addComponent<WaypointRoute>();
            for (int w = 0; w < 3; ++w) {
                GameObject& p = e.createObject("Waypoint", &route.transform());
                p.transform().setPosition(
                    at + Vec3(rng.range(-12.f, 12.f), 0.f, rng.range(-12.f, 12.f)));
                route.wayPoints.emplace_back(&p);
            }
            ai.waypointRoute = &route;
        } else {
            ai.standWatch = true;
        }
        o.addComponent<DamageReceiver>().hitPoints = 1e6f;  // the wounded live on
        HuntProfile& p = o.addComponent<HuntProfile>();
        p.species = i % 8 == 0 ? "wolf" : "deer";
        if (i % 10 == 1) {
            p.hitsTaken = 1;
            p.wound = 0.6f;
            p.lastShotPoint = at;
        }
        o.addComponent<NpcWeapon>().range = ai.shootRange;
    }

    BushCover& bushes = e.createObject("Bushes").addComponent<BushCover>();
    Random shrubs(7);
    for (int i = 0; i < 800; ++i)
        bushes.addBush(Vec3(shrubs.range(-kHalfWorld, kHalfWorld), 0.f, shrubs.range(-kHalfWorld, kHalfWorld)),
                       shrubs.range(0.55f, 1.05f), shrubs.range(0.75f, 1.35f));

    GameObject& craft = e.createObject("HuntCraft");
    Wind& wind = craft.addComponent<Wind>();
    wind.settings = levelWind(3);
    craft.addComponent<Probe>().mark = &marks.before;
    craft.getComponent<Probe>()->starts = true;
    HuntSenses& senses = craft.addComponent<HuntSenses>();
    senses.player = rig.motor;
    senses.rack = arms.rack;
    senses.wind = &wind;
    senses.cover = &bushes;
    Probe& between = e.createObject("Between").addComponent<Probe>();
    between.starts = true;
    between.part = 1;
    content::BloodTrail& trail = e.createObject("BloodTrail").addComponent<content::BloodTrail>();
    trail.senses = &senses;
    e.createObject("After").addComponent<Probe>().mark = &marks.after;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void BM_HuntSenses(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(11);
    engine.registerScene("Bench", 3, [](Engine&) {});
    engine.loadSceneNow(3);
    Marks marks;
    buildWorld(engine, count, marks);
    NavWorld::of(engine).bake();
    // Past the settling second, the quiet start and the first flights.
    for (int i = 0; i < 300; ++i) engine.step(kFrame);
    gCounting = false;

    std::vector<double> senses;
    senses.reserve(static_cast<std::size_t>(state.max_iterations));
    gByPart[0] = 0;
    gByPart[1] = 0;
    int quietFrames = 0;
    long allocations = 0;
    long frames = 0;
    for (auto _ : state) {
        const long before = gAllocations.load();
        engine.step(kFrame);
        const long made = gAllocations.load() - before;
        allocations += made;
        if (made == 0) ++quietFrames;
        ++frames;
        senses.push_back(std::chrono::duration<double>(marks.after - marks.before).count());
    }
    gCounting = false;
    auto share = [](double s) { return 100.0 * s / kFrame; };
    state.counters["senses_p50_pct"] = share(percentile(senses, 0.5));
    state.counters["senses_p99_pct"] = share(percentile(senses, 0.99));
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["senses_allocs_per_frame"] = static_cast<double>(gByPart[0].load()) / n;
    state.counters["trail_allocs_per_frame"] = static_cast<double>(gByPart[1].load()) / n;
    state.counters["frames_without_alloc"] = quietFrames / n;
    state.SetLabel(std::to_string(count) + " animals with wind, % of a 16.7 ms frame");
}
BENCHMARK(BM_HuntSenses)->Arg(200)->Iterations(600)->Unit(benchmark::kMillisecond);

// The hit zones of 200 model animals (every species in turn, each playing
// its clips): posing their shapes from the skinning matrices, as each
// frame's late update does, and one shot's ray tested against them all.
void BM_PosedZones(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(11);
    engine.registerScene("Bench", 3, [](Engine&) {});
    engine.loadSceneNow(3);
    std::vector<PosedZones*> zones;
    {
        Engine::Batch batch(engine);
        solid(engine, "Ground", Vec3(0.f, -0.5f, 0.f), Vec3(2.f * kHalfWorld, 1.f, 2.f * kHalfWorld),
              kit::kTerrainLayer);
        Random& rng = engine.random();
        for (int i = 0; i < count; ++i) {
            const Vec3 at(rng.range(-kHalfWorld + 2.f, kHalfWorld - 2.f), 0.f,
                          rng.range(-kHalfWorld + 2.f, kHalfWorld - 2.f));
            AI& ai = content::makeAnimal(engine, content::kAllSpecies[i % content::kSpeciesCount],
                                         at, rng.range(0.f, 360.f), "Animal" + std::to_string(i));
            ai.standWatch = true;
        }
    }
    NavWorld::of(engine).bake();
    for (int i = 0; i < 120; ++i) engine.step(kFrame);
    for (PosedZones* z : engine.findObjectsOfType<PosedZones>())
        if (z->ready()) zones.push_back(z);

    std::vector<double> posing, picking;
    posing.reserve(static_cast<std::size_t>(state.max_iterations));
    picking.reserve(static_cast<std::size_t>(state.max_iterations));
    long allocations = 0;
    int hits = 0;
    for (auto _ : state) {
        engine.step(kFrame);  // the animators move every body
        const long before = gAllocations.load();
        gCounting = true;
        const auto t0 = Clock::now();
        for (PosedZones* z : zones) z->pose();
        const auto t1 = Clock::now();
        // A ray from the middle of the level to one animal's chest.
        const PosedZones& aim = *zones[static_cast<std::size_t>(posing.size()) % zones.size()];
        const Vec3 target = *aim.centreOf(HitZone::HeartLungs);
        const Vec3 from(0.f, 1.6f, 0.f);
        ZoneHit hit;
        if (PosedZones::nearest(from, glm::normalize(target - from), 200.f, hit)) ++hits;
        const auto t2 = Clock::now();
        gCounting = false;
        allocations += gAllocations.load() - before;
        posing.push_back(std::chrono::duration<double>(t1 - t0).count());
        picking.push_back(std::chrono::duration<double>(t2 - t1).count());
    }
    auto share = [](double s) { return 100.0 * s / kFrame; };
    const double n = posing.empty() ? 1.0 : static_cast<double>(posing.size());
    state.counters["pose_p50_pct"] = share(percentile(posing, 0.5));
    state.counters["pose_p99_pct"] = share(percentile(posing, 0.99));
    state.counters["pick_p50_pct"] = share(percentile(picking, 0.5));
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / n;
    state.counters["rays_that_hit"] = hits / n;
    state.counters["animals_posed"] = static_cast<double>(zones.size());
    state.SetLabel(std::to_string(count) + " model animals' hit zones, % of a 16.7 ms frame");
}
BENCHMARK(BM_PosedZones)->Arg(200)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
