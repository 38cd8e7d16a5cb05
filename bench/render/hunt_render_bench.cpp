// The hunting scene at scale, rendered at 1280x720 on this machine's GL
// (Mesa's software renderer where there is no GPU): the level with 1,000
// extra deer and 2,000 extra pines, sun shadows, fog and sky, the HUD over it.
// Only the renderer's frame is timed and counted; the simulation runs between
// frames untimed.
//
// Figures: the rendered frame as a fraction of 16.7 ms, draw calls (the
// frame's: sky, shadow map, reflection and player cameras; and the player
// camera's own) and triangles per frame, cameras drawn and skipped, and heap
// allocations made by our code (operator new) per rendered frame. Each case
// runs with instancing on and off, so the old one-draw-per-object path is
// measured in the same run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "content/forest.h"
#include "content/hunt_target.h"
#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/hunt_mission.h"
#include "offscreen_window.h"

// --- counting every operator new while a frame renders ---------------------------

// Only the main thread's, while it renders: the GL driver's own threads are
// not ours. The driver also compiles shader variants (in C++) on their first
// use, so frames are counted after a few warm-up frames.
namespace {
thread_local bool gCounting = false;
std::atomic<long> gAllocations{0};

void* allocate(std::size_t n) {
    if (gCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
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

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

sdl::Window& window() { return bench::offscreenWindow("hunt_render_bench", kWidth, kHeight); }

struct HuntScene {
    std::shared_ptr<render::Renderer> renderer = std::make_shared<render::Renderer>();
    Engine engine{7};

    bool build(int extraDeer, int extraPines, bool panelUp, bool instancing) {
        if (!window().isOpen() || !renderer->initGpu()) return false;
        renderer->setScreenSize(kWidth, kHeight);
        renderer->settings().instancing = instancing;
        engine.provide(renderer);
        ui::UiSystem::of(engine).setScreenSize(kWidth, kHeight);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        FireModeSettings::installGameHooks();
        LockManagerManager::Levels = 5;
        engine.loadSceneNow(5);
        if (!panelUp) engine.findObjectOfType<InGameManager>()->GotIT();

        const auto* ground = engine.findObjectOfType<HeightfieldCollider>();
        if (!ground || !ground->heightmap()) return false;
        const Heightmap& map = *ground->heightmap();
        Random rnd(99);
        for (int i = 0; i < extraDeer; ++i) {
            const float x = rnd.range(-60.f, 60.f), z = rnd.range(-50.f, 70.f);
            content::makeHuntTarget(engine, {x, map.sample(x, z), z}, rnd.range(0.f, 360.f),
                                    60.f);
        }
        for (int i = 0; i < extraPines; ++i) {
            const float x = rnd.range(-78.f, 78.f), z = rnd.range(-78.f, 78.f);
            GameObject& t = engine.createObject("Pine");
            t.transform().setPosition({x, map.sample(x, z) - 0.2f, z});
            t.transform().setEulerAngles({0.f, rnd.range(0.f, 360.f), 0.f});
            t.transform().setLocalScale(Vec3(rnd.range(0.8f, 1.5f)));
            content::addTreeModel(engine, t, content::TreeKind::Pine);
        }
        // Settle, then let the first frames upload and the driver compile.
        for (int i = 0; i < 10; ++i) engine.step(kFrame);
        for (int i = 0; i < 3; ++i) {
            engine.step(kFrame);
            renderer->render(engine);
        }
        return true;
    }
    ~HuntScene() { LockManagerManager::Levels = 0; }
};

// The renderer's frame alone: the engine steps (simulation, widget layout)
// untimed, then the renderer draws and the GPU finishes.
void runFrames(benchmark::State& state, HuntScene& s) {
    double seconds = 0.0;
    long allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.engine.step(kFrame);
        state.ResumeTiming();
        const long before = gAllocations.load();
        gCounting = true;
        const auto t0 = std::chrono::steady_clock::now();
        s.renderer->render(s.engine);
        s.renderer->finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gCounting = false;
        allocations += gAllocations.load() - before;
    }
    const double frames =
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const render::FrameStats& st = s.renderer->stats();
    state.counters["of_16.7ms"] = seconds / frames / kFrame;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["draw_calls"] = st.drawCalls;
    state.counters["shadow_draws"] = st.shadowCasters;
    state.counters["triangles"] = static_cast<double>(st.triangles);
    state.counters["cameras"] = st.camerasRendered;
    state.counters["skipped"] = st.camerasSkipped;
    state.counters["objects"] = st.objectsVisible;
    // The player's camera alone (its reflection pass is a camera of its own).
    for (std::size_t i = 0; i < st.cameraCount; ++i)
        if (std::string_view(st.cameras[i].name.data()) == "Main Camera" && !st.cameras[i].skipped)
            state.counters["main_camera_draws"] = st.cameras[i].drawCalls;
}

// range(0): 1 with the objective panel's level camera over the player's;
// range(1): instancing on (1) or every object drawn alone (0).
void BM_HuntSceneRender(benchmark::State& state) {
    HuntScene s;
    if (!s.build(1000, 2000, state.range(0) != 0, state.range(1) != 0)) {
        state.SkipWithError("no OpenGL 3.3 context or no hunting scene");
        return;
    }
    runFrames(state, s);
    state.SetLabel(std::string(state.range(0) ? "panel up, " : "player camera, ") +
                   (state.range(1) ? "instanced" : "one draw per object"));
}
BENCHMARK(BM_HuntSceneRender)
    ->ArgNames({"panel", "instancing"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
