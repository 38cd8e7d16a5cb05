// What the frame-rate cap saves: the hunting scene played (simulated and
// rendered offscreen, the HUD with every touch control shown) for one second
// of wall time uncapped, capped at 60 and capped at 30 frames a second, paced
// by the game's own FramePacer. Figures: CPU seconds the process spent per
// second of play, the frames drawn, and at the end the ratio of the 30 cap's
// CPU to the 60 cap's (goal: at most 0.6). The window is 320x180, where the
// uncapped rate on this machine's GL is well above 60 (the uncapped case
// prints it). A second case counts the HUD's UI draw calls with the touch
// controls shown, hidden and scoped.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/frame_pacer.h"
#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/hunt_mission.h"
#include "offscreen_window.h"

namespace {

using namespace tq;

constexpr int kWidth = 320;
constexpr int kHeight = 180;

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Hunt {
    std::shared_ptr<render::Renderer> renderer = std::make_shared<render::Renderer>();
    Engine engine{7};
    bool build() {
        sdl::Window& w = bench::offscreenWindow("frame_cap_bench", kWidth, kHeight);
        if (!w.isOpen() || !renderer->initGpu()) return false;
        renderer->setScreenSize(kWidth, kHeight);
        engine.provide(renderer);
        ui::UiSystem::of(engine).setScreenSize(kWidth, kHeight);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        FireModeSettings::installGameHooks();
        LockManagerManager::Levels = 3;
        engine.loadSceneNow(5);
        engine.findObjectOfType<InGameManager>()->GotIT();
        touch();
        for (int i = 0; i < 10; ++i) frame(1.0 / 60.0);
        return true;
    }
    // A finger down and up where nothing is, so the touch controls show.
    void touch() {
        engine.input().touchDown(5, {160.f, 30.f});
        engine.step(1.0 / 60.0);
        engine.input().touchUp(5, {160.f, 30.f});
        engine.step(1.0 / 60.0);
    }
    void frame(double dt, bool draw = true) {
        engine.step(dt);
        if (!draw) return;
        renderer->render(engine);
        renderer->finish();
    }
    ~Hunt() { LockManagerManager::Levels = 0; }
};

// [drawn][uncapped, 60, 30]
double gCpuPerSecond[2][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};

void BM_SecondOfPlay(benchmark::State& state) {
    const int cap = static_cast<int>(state.range(0));
    const bool draw = state.range(1) != 0;
    Hunt h;
    if (!h.build()) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    double cpu = 0.0, wall = 0.0, frames = 0.0;
    for (auto _ : state) {
        app::FramePacer pacer;
        const double c0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        auto last = t0;
        int n = 0;
        while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1)) {
            const auto now = std::chrono::steady_clock::now();
            h.frame(std::chrono::duration<double>(now - last).count(), draw);
            last = now;
            ++n;
            pacer.wait(cap);
        }
        cpu += cpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        frames += n;
    }
    const double perSecond = cpu / wall;
    gCpuPerSecond[draw ? 1 : 0][cap == 0 ? 0 : cap == 60 ? 1 : 2] = perSecond;
    state.counters["cpu_s_per_s_of_play"] = perSecond;
    state.counters["frames_per_s"] = frames / wall;
}
// Second argument: 1 draws each frame, 0 plays the simulation alone (where
// the uncapped rate is far above 60 on any machine).
BENCHMARK(BM_SecondOfPlay)
    ->ArgsProduct({{0, 60, 30}, {0, 1}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_HudDrawCalls(benchmark::State& state) {
    Hunt h;
    if (!h.build()) {
        state.SkipWithError("no offscreen GL");
        return;
    }
    int shown = 0, hidden = 0;
    for (auto _ : state) {
        h.touch();
        h.frame(1.0 / 60.0);
        shown = h.renderer->stats().uiDrawCalls;
        h.engine.input().noteDevice(Input::Device::KeyboardMouse);
        h.frame(1.0 / 60.0);
        h.frame(1.0 / 60.0);
        hidden = h.renderer->stats().uiDrawCalls;
    }
    state.counters["ui_draw_calls_touch_shown"] = shown;
    state.counters["ui_draw_calls_touch_hidden"] = hidden;
}
BENCHMARK(BM_HudDrawCalls)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (int d = 0; d < 2; ++d)
        if (gCpuPerSecond[d][1] > 0.0)
            std::printf("frame cap, %s: CPU per second of play at 30 is %.2f of that at 60 "
                        "(uncapped %.2f)\n",
                        d ? "drawn" : "simulation only", gCpuPerSecond[d][2] / gCpuPerSecond[d][1],
                        gCpuPerSecond[d][0] / gCpuPerSecond[d][1]);
    benchmark::Shutdown();
    return 0;
}
