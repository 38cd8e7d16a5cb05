// A hunting level's frame, headless: the player walking, aiming and firing
// among the animals, with the HUD, the controller and the kit's physics and
// navigation. Reported as a share of a 16.7 ms frame, with and without the
// player, so that the player's own share shows as the difference.
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "progress/hunt_mission.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;

void BM_HuntFrame(benchmark::State& state) {
    const bool withPlayer = state.range(0) != 0;
    Engine engine(7);
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    FireModeSettings::installGameHooks();
    LockManagerManager::Levels = 5;
    engine.loadSceneNow(5);
    engine.findObjectOfType<InGameManager>()->GotIT();
    if (!withPlayer) {
        engine.find("Player")->setActive(false);
        engine.find("LookPivot")->setActive(false);
    }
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
    state.SetLabel(withPlayer ? "whole level" : "level without the player");
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_HuntFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
