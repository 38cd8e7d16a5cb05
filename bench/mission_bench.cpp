// A hunting level's frame, headless: the player walking, aiming and firing
// among the animals, with the HUD, the controller and the kit's physics and
// navigation. Reported as a share of a 16.7 ms frame, with and without the
// player, so that the player's own share shows as the difference.
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/hunt_target.h"
#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "progress/mission/hunt_mission.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;

// Level 5's hunt, loaded and its objective closed.
void loadHunt(Engine& engine) {
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    FireModeSettings::installGameHooks();
    LockManagerManager::Levels = 5;
    engine.loadSceneNow(5);
    engine.findObjectOfType<InGameManager>()->GotIT();
}

// Times the frames of a player walking, turning and firing every 20th frame,
// after half a second of settling; adds "frame_pct".
void timeWalkingFrames(benchmark::State& state, Engine& engine) {
    Input& in = engine.input();
    in.setAxis(axes::kVertical, 1.f);
    in.setAxis(axes::kHorizontal, 0.3f);
    in.press("Mouse Right");
    for (int i = 0; i < 30; ++i) engine.step(kFrame);

    long frame = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (++frame % 20 == 0) in.tap("Mouse Left");
        in.addAxisDelta(axes::kMouseX, 0.5f);
        engine.step(kFrame);
    }
    auto t1 = std::chrono::steady_clock::now();
    double s =
        std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(state.iterations());
    state.counters["frame_pct"] = 100.0 * s / kFrame;
}

void BM_HuntFrame(benchmark::State& state) {
    const bool withPlayer = state.range(0) != 0;
    Engine engine(7);
    loadHunt(engine);
    if (!withPlayer) {
        engine.find("Player")->setActive(false);
        engine.find("LookPivot")->setActive(false);
    }
    timeWalkingFrames(state, engine);
    state.SetLabel(withPlayer ? "whole level" : "level without the player");
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_HuntFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same level grown to what the game will hold: 1,000 more standing deer
// and 2,000 more trees (trunk model and static body) over the hunting ground,
// the player walking and firing among them. With argument 1 an overview
// camera (orthographic, over the whole ground) sees every deer, so all of
// them sway and their bodies follow: the cost when nothing is out of sight.
void BM_HuntFrameCrowded(benchmark::State& state) {
    const bool overview = state.range(0) != 0;
    Engine engine(7);
    loadHunt(engine);
    PhysicsWorld& physics = PhysicsWorld::of(engine);
    Random spots(99);
    auto groundAt = [&](float x, float z) {
        RaycastHit hit;
        return physics.raycast({x, 200.f, z}, {0.f, -1.f, 0.f}, hit, 400.f) ? hit.point.y : 0.f;
    };
    auto trunk = render::meshes::box(Vec3(0.4f, 6.f, 0.4f));
    auto bark = render::Material::lit(Vec4(0.35f, 0.25f, 0.15f, 1.f));
    {
        Engine::Batch batch(engine);
        for (int i = 0; i < 2000; ++i) {
            float x = spots.range(-120.f, 120.f), z = spots.range(-120.f, 120.f);
            GameObject& t = engine.createObject("Pine");
            t.transform().setPosition({x, groundAt(x, z) + 3.f, z});
            t.addComponent<render::MeshRenderer>(trunk, bark);
            auto& body = t.addComponent<CapsuleCollider>();
            body.setRadius(0.3f);
            body.setHeight(6.f);
            body.setStatic(true);
        }
    }
    for (int i = 0; i < 1000; ++i) {
        float x = spots.range(-120.f, 120.f), z = spots.range(-120.f, 120.f);
        content::makeHuntTarget(engine, {x, groundAt(x, z), z}, spots.range(0.f, 360.f), 60.f);
    }
    if (overview) {
        GameObject& o = engine.createObject("Overview");
        o.transform().setPosition({0.f, 150.f, 0.f});
        o.transform().setEulerAngles({90.f, 0.f, 0.f});
        auto& cam = o.addComponent<render::Camera>();
        cam.orthographic = true;
        cam.orthographicSize = 130.f;
        cam.depth = -10.f;
    }
    timeWalkingFrames(state, engine);
    state.counters["objects"] = static_cast<double>(engine.objects().size());
    state.SetLabel(overview ? "1,000 more deer, 2,000 more trees, every deer in sight"
                            : "1,000 more deer, 2,000 more trees (goal <= 2 %)");
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_HuntFrameCrowded)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
