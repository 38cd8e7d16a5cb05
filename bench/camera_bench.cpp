// The player camera's own frame, as a share of a 16.7 ms frame: first person
// (follow, eye height, bob and roll), and third person with the orbit and
// its line-of-sight sphere cast against a cluttered world.

#include <benchmark/benchmark.h>

#include <cmath>

#include "camera/camera_control.h"
#include "platform/engine/engine.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_builder.h"
#include "platform/physics/collider.h"
#include "frame_share.h"

namespace {

using namespace tq;

// Exposes the frame so it can be timed alone, without the rest of the step.
class TimedCamera : public CameraControl {
public:
    void runFrame() { lateUpdate(); }
};

struct World {
    Engine engine;
    kit::PlayerRig rig;
    TimedCamera* cam = nullptr;

    explicit World(bool thirdPerson) {
        {
            Engine::Batch batch(engine);
            box(Vec3(0.f, -0.5f, 0.f), Vec3(400.f, 1.f, 400.f));
            // Rocks and trunks around the player: the cast has company.
            for (int i = 0; i < 64; ++i) {
                float a = static_cast<float>(i) * 0.39f, r = 3.f + static_cast<float>(i % 8) * 4.f;
                box(Vec3(std::cos(a) * r, 1.f, std::sin(a) * r), Vec3(0.6f, 2.f, 0.6f));
            }
            rig = kit::buildPlayer(engine, {});
            kit::armPlayer(engine, *rig.player, *rig.weapons);
            cam = &rig.camera->addComponent<TimedCamera>();
            cam->playerObj = rig.player;
            cam->weaponObj = rig.weapons;
            cam->avatarComponent = rig.avatar;
            cam->offset = Vec2(0.45f, 1.5f);
            cam->clipMask = layerMask({kit::kWorldLayer});
        }
        for (int i = 0; i < 60; ++i) engine.step(1.0 / 60.0);
        if (thirdPerson) {
            engine.input().tap("Tab");
            for (int i = 0; i < 120; ++i) engine.step(1.0 / 60.0);
        }
        // From here on only the timed calls run the camera.
        cam->setEnabled(false);
    }
    void box(const Vec3& at, const Vec3& size) {
        GameObject& o = engine.createObject("Box");
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
    }
};

void BM_CameraFirstPerson(benchmark::State& state) {
    World w(false);
    for (auto _ : state) {
        w.cam->runFrame();
        benchmark::DoNotOptimize(w.cam->camPos);
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_CameraFirstPerson);

// Line-of-sight cast included: one sphere cast a frame.
void BM_CameraThirdPerson(benchmark::State& state) {
    World w(true);
    if (!w.cam->thirdPersonActive) state.SkipWithError("third person did not start");
    for (auto _ : state) {
        w.cam->runFrame();
        benchmark::DoNotOptimize(w.cam->currentDistance);
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_CameraThirdPerson);

}  // namespace

BENCHMARK_MAIN();
