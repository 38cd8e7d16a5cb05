// The fifteen places of the levels file, one case per level index:
//   BM_LevelLoad       building the level headless (ground, vegetation, the
//                      navigation bake without a cache, animals, HUD), as a
//                      fraction of the 400 ms goal;
//   BM_LevelSim        the level's frame headless with the autoplay bot
//                      hunting (animals watching, fleeing, charging; shots,
//                      physics, navigation): p50 and p99 of single frames as
//                      fractions of 16.7 ms;
//   BM_LevelRenderedES the level rendered at 1280x720 through OpenGL ES 3.0
//                      (Mesa's software renderer where there is no GPU): the
//                      player camera's draw calls, the frame's, and the
//                      process's peak resident memory (run one level alone,
//                      --benchmark_filter=BM_LevelRenderedES/15, for its own
//                      peak).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/autoplay.h"
#include "content/level_data.h"
#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/hunt_mission.h"

namespace {

using namespace tq;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void prepare(Engine& engine, int level) {
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    FireModeSettings::installGameHooks();
    LockManagerManager::Levels = level;
}

// Peak resident memory of the process so far, megabytes.
double peakMegabytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

void BM_LevelLoad(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    double total = 0.0;
    for (auto _ : state) {
        Engine engine{7};
        prepare(engine, level);
        const auto t0 = Clock::now();
        engine.loadSceneNow(5);
        total += seconds(t0, Clock::now());
    }
    state.counters["of_400ms"] = total / static_cast<double>(state.iterations()) / 0.4;
    state.SetLabel(content::levelEntry(level).name);
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_LevelLoad)->DenseRange(1, 15)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_LevelSim(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Engine engine{7};
    prepare(engine, level);
    engine.store().setInt("WeaponNo", 4);
    engine.loadSceneNow(5);
    content::Autoplay::of(engine).setOn(true);
    for (int i = 0; i < 120; ++i) engine.step(kFrame);  // the objective read, the hunt begun
    std::vector<double> frames;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engine.step(kFrame);
        frames.push_back(seconds(t0, Clock::now()));
    }
    std::sort(frames.begin(), frames.end());
    auto at = [&](double q) {
        return frames[std::min(frames.size() - 1, static_cast<std::size_t>(q * static_cast<double>(frames.size())))];
    };
    state.counters["p50_of_16.7ms"] = at(0.50) / kFrame;
    state.counters["p99_of_16.7ms"] = at(0.99) / kFrame;
    state.SetLabel(content::levelEntry(level).name);
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_LevelSim)->DenseRange(1, 15)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_LevelRenderedES(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    sdl::Window window;
    sdl::Window::Settings ws;
    ws.width = kWidth;
    ws.height = kHeight;
    ws.hidden = true;
    ws.gles = true;
    if (!window.open("world bench", ws)) {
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
        prepare(engine, level);
        engine.loadSceneNow(5);
        if (auto* m = engine.findObjectOfType<InGameManager>()) m->GotIT();
        for (int i = 0; i < 10; ++i) engine.step(kFrame);
        for (int i = 0; i < 3; ++i) renderer->render(engine);
        renderer->finish();
        double spent = 0.0;
        int playerCalls = 0, frameCalls = 0;
        for (auto _ : state) {
            state.PauseTiming();
            engine.step(kFrame);
            state.ResumeTiming();
            const auto t0 = Clock::now();
            renderer->render(engine);
            renderer->finish();
            spent += seconds(t0, Clock::now());
            const render::FrameStats& st = renderer->stats();
            frameCalls = std::max(frameCalls, st.drawCalls);
            for (std::size_t c = 0; c < st.cameraCount && c < st.cameras.size(); ++c)
                if (std::strcmp(st.cameras[c].name.data(), "Main Camera") == 0)
                    playerCalls = std::max(playerCalls, st.cameras[c].drawCalls);
        }
        state.counters["of_16.7ms"] = spent / static_cast<double>(state.iterations()) / kFrame;
        state.counters["player_draw_calls"] = playerCalls;
        state.counters["frame_draw_calls"] = frameCalls;
        state.counters["peak_MB"] = peakMegabytes();
        state.SetLabel(content::levelEntry(level).name + ", " + renderer->contextVersion());
    }
    window.close();
    LockManagerManager::Levels = 0;
}
BENCHMARK(BM_LevelRenderedES)
    ->DenseRange(1, 15)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
