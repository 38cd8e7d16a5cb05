// The hunting scene rendered at 1280x720 through OpenGL ES 3.0 (a phone's API)
// and through desktop OpenGL 3.3, one after the other in the same run, on
// this machine's GL (Mesa's software renderer where there is no GPU). Only
// the renderer's frame is timed; the simulation steps untimed between frames.
//
// Figure: the rendered frame as a fraction of 16.7 ms for each context; their
// ratio is the cost of the phone's API here.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/hunt_mission.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// range(0): 1 for OpenGL ES 3.0, 0 for OpenGL 3.3 core.
void BM_HuntFrameByContext(benchmark::State& state) {
    const bool gles = state.range(0) != 0;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    sdl::Window window;
    sdl::Window::Settings ws;
    ws.width = kWidth;
    ws.height = kHeight;
    ws.hidden = true;
    ws.gles = gles;
    if (!window.open("gles bench", ws)) {
        state.SkipWithError(window.error().c_str());
        return;
    }
    {
        auto renderer = std::make_shared<render::Renderer>();
        Engine engine{7};
        if (!renderer->initGpu()) {
            state.SkipWithError(renderer->error().c_str());
            return;
        }
        renderer->setScreenSize(kWidth, kHeight);
        engine.provide(renderer);
        ui::UiSystem::of(engine).setScreenSize(kWidth, kHeight);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        FireModeSettings::installGameHooks();
        engine.loadSceneNow(content::kHuntingScene);
        if (auto* m = engine.findObjectOfType<InGameManager>()) m->GotIT();
        // Settle, then let the first frames upload and the driver compile.
        for (int i = 0; i < 10; ++i) engine.step(kFrame);
        for (int i = 0; i < 3; ++i) renderer->render(engine);
        renderer->finish();

        double seconds = 0.0;
        for (auto _ : state) {
            state.PauseTiming();
            engine.step(kFrame);
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            renderer->render(engine);
            renderer->finish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        }
        const double frames = static_cast<double>(state.iterations());
        state.counters["of_16.7ms"] = seconds / frames / kFrame;
        state.SetLabel(renderer->contextVersion());
    }
    window.close();
}
BENCHMARK(BM_HuntFrameByContext)
    ->ArgName("gles")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
