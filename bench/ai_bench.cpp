// Many animals in a hunting-sized world, headless: the time the animals'
// own work takes per frame (their timed sequences: senses, rays, target
// choice, watch, patrol, attack, gait) and the navigation step, each at the
// median and the 99th percentile of the frames measured, as a share of a
// 16.7 ms frame, and the 99th percentile over the mean (spikes).
//
// The phases are timed from inside the frame: a probe component created
// last ends the update phase, and probe systems ordered around the
// navigation system mark the start and end of its step. The animals' timed
// sequences run between the update phase and the first system.
#include <benchmark/benchmark.h>

#include "herd_scene.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "camera/camera_control.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/random.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/waypoint_route.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr float kHalfWorld = 100.f;  // a 200 m square, as a hunting level

struct Marks {
    Clock::time_point updatesDone, navStart, navEnd;
};

// Last in creation order: its update ends the update phase.
class UpdateProbe : public Component {
public:
    Marks* marks = nullptr;

protected:
    void update() override { marks->updatesDone = Clock::now(); }
};

class MarkSystem : public System {
public:
    MarkSystem(Clock::time_point& mark) : mark_(mark) {}
    void simulate(Engine&) override { mark_ = Clock::now(); }

private:
    Clock::time_point& mark_;
};

using bench::locomotion;
using bench::solid;

// Ground, scattered rocks, the roster, the player at the centre, and
// `count` animals: most deer (faction 1) on watch or on short routes, one in
// eight a hostile boar (faction 2).
void buildWorld(Engine& e, int count) {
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
    ps.position = Vec3(0.f, 0.f, 0.f);
    kit::PlayerRig rig = kit::buildPlayer(e, ps);
    kit::armPlayer(e, *rig.player, *rig.weapons);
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
        auto& body = o.addComponent<BoxCollider>();
        body.setSize(Vec3(0.8f, 1.f, 1.2f));
        body.setCenter(Vec3(0.f, 0.5f, 0.f));
        o.addComponent<NavAgent>();
        GameObject& model = e.createObject("Model", &o.transform());
        model.addComponent<Animator>(controller);
        AI& ai = o.addComponent<AI>();
        ai.objectWithAnims = &model;
        ai.idleYaw = 0.f;
        ai.movingYaw = 0.f;
        ai.factionNum = i % 8 == 0 ? 2 : 1;
        ai.walkStepTime = 0.5f;
        ai.runStepTime = 0.3f;
        if (i % 2 == 0) {
            auto& route = e.createObject("Route" + std::to_string(i)).addComponent<WaypointRoute>();
            for (int w = 0; w < 3; ++w) {
                GameObject& p = e.createObject("Waypoint", &route.transform());
                p.transform().setPosition(
                    at + Vec3(rng.range(-12.f, 12.f), 0.f, rng.range(-12.f, 12.f)));
                route.wayPoints.emplace_back(&p);
            }
            ai.waypointRoute = &route;
        }
        o.addComponent<DamageReceiver>();
        o.addComponent<NpcWeapon>().range = ai.shootRange;
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

double mean(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return v.empty() ? 0.0 : s / static_cast<double>(v.size());
}

void BM_Animals(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine(11);
    engine.registerScene("Bench", 3, [](Engine&) {});
    engine.loadSceneNow(3);
    buildWorld(engine, count);
    NavWorld::of(engine).bake();

    Marks marks;
    engine.createObject("Probe").addComponent<UpdateProbe>().marks = &marks;
    engine.addSystem(std::make_shared<MarkSystem>(marks.navStart), NavWorld::kSystemOrder - 1);
    engine.addSystem(std::make_shared<MarkSystem>(marks.navEnd), NavWorld::kSystemOrder + 1);
    // Past the settling second and the first passes of every loop.
    for (int i = 0; i < 180; ++i) engine.step(kFrame);

    std::vector<double> ai, nav;
    for (auto _ : state) {
        engine.step(kFrame);
        ai.push_back(std::chrono::duration<double>(marks.navStart - marks.updatesDone).count());
        nav.push_back(std::chrono::duration<double>(marks.navEnd - marks.navStart).count());
    }
    auto share = [](double s) { return 100.0 * s / kFrame; };
    state.counters["ai_p50_pct"] = share(percentile(ai, 0.5));
    state.counters["ai_p99_pct"] = share(percentile(ai, 0.99));
    state.counters["ai_p99_over_mean"] = percentile(ai, 0.99) / mean(ai);
    state.counters["nav_p50_pct"] = share(percentile(nav, 0.5));
    state.counters["nav_p99_pct"] = share(percentile(nav, 0.99));
    state.counters["nav_p99_over_mean"] = percentile(nav, 0.99) / mean(nav);
    state.SetLabel(std::to_string(count) + " animals, % of a 16.7 ms frame");
}
BENCHMARK(BM_Animals)->Arg(200)->Arg(1000)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
