// The player's frame on flat ground: input, look, body (walking, turning,
// sprinting, aiming in turn), head bob, zoom and weapon sway, as a share of
// a 16.7 ms frame (placing the view is the game's camera: camera_bench). The same world without the
// player is measured alongside, so the player's own share can be read off.

#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"
#include "frame_share.h"

namespace {

using namespace tq;

struct World {
    Engine engine;
    kit::PlayerRig rig;

    explicit World(bool withPlayer) {
        Engine::Batch batch(engine);
        box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(400.f, 1.f, 400.f));
        // A few rocks for the mover's sweeps to consider.
        for (int i = 0; i < 16; ++i) {
            float a = static_cast<float>(i) * 0.39f;
            box("Rock", Vec3(std::cos(a) * 30.f, 0.5f, std::sin(a) * 30.f), Vec3(2.f));
        }
        if (withPlayer) rig = kit::buildPlayer(engine, {});
    }
    void box(const char* name, const Vec3& at, const Vec3& size) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
    }
};

// Walks a wide circle, sprinting and aiming in alternate seconds.
void drive(Engine& e, long frame) {
    Input& in = e.input();
    in.setAxis("Vertical", 1.f);
    in.setAxis("Horizontal", (frame / 90) % 2 ? 0.3f : 0.f);
    in.addAxisDelta("Mouse X", 0.4f);
    in.addAxisDelta("Mouse Y", (frame / 30) % 2 ? 0.2f : -0.2f);
    bool sprint = (frame / 60) % 2 == 0;
    if (sprint) {
        in.press("Left Shift");
        in.release("Mouse Right");
    } else {
        in.release("Left Shift");
        in.press("Mouse Right");
    }
    if (frame % 150 == 0) in.tap("Space");
}

void BM_PlayerFrame(benchmark::State& state) {
    World w(true);
    long frame = 0;
    for (auto _ : state) {
        drive(w.engine, frame++);
        w.engine.step(1.0 / 60.0);
        benchmark::DoNotOptimize(w.rig.motor->midPos);
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_PlayerFrame);

void BM_EmptyWorldFrame(benchmark::State& state) {
    World w(false);
    long frame = 0;
    for (auto _ : state) {
        drive(w.engine, frame++);
        w.engine.step(1.0 / 60.0);
    }
    bench::reportShareOfFrame(state);
}
BENCHMARK(BM_EmptyWorldFrame);

}  // namespace

BENCHMARK_MAIN();
