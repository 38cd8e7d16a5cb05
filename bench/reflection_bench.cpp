// The pond's reflection in the hunting scene, drawn at 1280x720 on this
// machine's GL (Mesa's software renderer where there is no GPU): the same
// frames with the reflection and with it switched off. Figures: draw calls
// with and without, the reflection's extra draw calls as a multiple of the
// base scene's (goal: at most 1.0), and the frame time ratio, all from one
// run; each frame also as a fraction of 16.7 ms.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "camera/reflection.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"
#include "progress/mission/hunt_mission.h"
#include "offscreen_window.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;

sdl::Window& window() { return bench::offscreenWindow("reflection_bench"); }

struct Figures {
    double frameSeconds = 0.0;
    int drawCalls = 0;
    int cameras = 0;
};
Figures gWith, gWithout;

void BM_HuntingSceneFrame(benchmark::State& state) {
    const bool reflecting = state.range(0) != 0;
    if (!window().isOpen()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    Engine engine(7);
    auto renderer = std::make_shared<render::Renderer>();
    if (!renderer->initGpu()) {
        state.SkipWithError(renderer->error().c_str());
        return;
    }
    renderer->setScreenSize(1280, 720);
    engine.provide(renderer);
    engine.addSystem(renderer, render::Renderer::kSystemOrder);
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    LockManagerManager::Levels = 5;
    engine.loadSceneNow(5);
    // The player's own view, the pond ahead on the left.
    engine.findObjectOfType<InGameManager>()->GotIT();
    if (!reflecting) engine.find("Pond")->getComponent<Reflection>()->setEnabled(false);
    for (int i = 0; i < 5; ++i) engine.step(kFrame);  // uploads, the first reflection

    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.step(kFrame);
        renderer->finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Figures& f = reflecting ? gWith : gWithout;
    f.frameSeconds = seconds / static_cast<double>(std::max<benchmark::IterationCount>(
                                   state.iterations(), 1));
    f.drawCalls = renderer->stats().drawCalls;
    f.cameras = renderer->stats().camerasRendered;
    state.counters["of_16.7ms"] = f.frameSeconds / kFrame;
    state.counters["draw_calls"] = f.drawCalls;
    state.counters["cameras"] = f.cameras;
    state.SetLabel(reflecting ? "pond reflecting" : "reflection off");
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_HuntingSceneFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gWith.drawCalls > 0 && gWithout.drawCalls > 0 && gWithout.frameSeconds > 0.0) {
        const int added = gWith.drawCalls - gWithout.drawCalls;
        std::printf(
            "reflection: %d draw calls with, %d without; it adds %d = %.2f x the base scene's "
            "(goal <= 1.0)\n",
            gWith.drawCalls, gWithout.drawCalls, added,
            static_cast<double>(added) / static_cast<double>(gWithout.drawCalls));
        std::printf("reflection: frame time with / without = %.2f (%.2f and %.2f of 16.7 ms)\n",
                    gWith.frameSeconds / gWithout.frameSeconds, gWith.frameSeconds / kFrame,
                    gWithout.frameSeconds / kFrame);
    }
    return 0;
}
