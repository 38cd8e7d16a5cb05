// Frame cost of the renderer on this machine's GL (Mesa's software renderer
// where there is no GPU): a lit 1280x720 hunting-sized scene of N objects
// with sun, point lights, fog and sky, and a widget overlay of 200 quads.
// Figures: frames per second, the frame as a fraction of 16.7 ms, draw calls
// per frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer.h"
#include "platform/sdl/window.h"
#include "platform/ui/draw_list.h"
#include "offscreen_window.h"

namespace {

using namespace tq;
using namespace tq::render;

constexpr double kFrame = 1.0 / 60.0;

// No size is passed here; build() sets the 1280x720 on the renderer.
sdl::Window& window() { return bench::offscreenWindow("render_bench"); }

// Hands the renderer a list that build() fills once, so the overlay costs only its drawing, with
// no widget layout in the figure.
struct Widgets : ui::DrawListSource {
    const ui::DrawList& drawList() const override { return list; }
    ui::DrawList list;
};

// The world of one benchmark run. build() must have returned true before runFrames() uses it. Each
// benchmark makes its own, so a setting such as shadows does not carry over to the next.
struct Scene {
    std::shared_ptr<Renderer> renderer = std::make_shared<Renderer>();
    Engine engine;

    bool build(int objects, int widgets) {
        if (!window().isOpen() || !renderer->initGpu()) return false;
        renderer->setScreenSize(1280, 720);
        engine.provide(renderer);
        // Makes engine.step() draw the frame too; runFrames() relies on this and never calls
        // render() itself.
        engine.addSystem(renderer, Renderer::kSystemOrder);
        renderer->settings().fog = true;

        // 97 samples 2 units apart span 192 units, from -96 to 96 on both axes, with heights
        // between -3 and 3. The objects below stay within 90, so their ground lookups fall inside
        // the map.
        Heightmap ground = Heightmap::fromFunction(
            97, 97, 2.f, Vec3(-96.f, 0.f, -96.f),
            [](float x, float z) { return 3.f * std::sin(x * 0.05f) * std::cos(z * 0.04f); });
        engine.createObject("Terrain").addComponent<MeshRenderer>(
            meshes::terrain(ground), Material::lit(Vec4(0.4f, 0.6f, 0.3f, 1)));
        GameObject& sun = engine.createObject("Sun");
        sun.transform().setEulerAngles(Vec3(40.f, 30.f, 0.f));
        sun.addComponent<Light>();
        // Lamps stand at x = -30, -10, 10 and 30. With a range of 15 and a spacing of 20,
        // neighbouring pools of light overlap.
        for (int i = 0; i < 4; ++i) {
            GameObject& l = engine.createObject("Lamp");
            l.transform().setPosition(Vec3(-30.f + 20.f * static_cast<float>(i), 3.f, 10.f));
            Light& p = l.addComponent<Light>();
            p.type = LightType::Point;
            p.range = 15.f;
        }
        std::shared_ptr<Mesh> shapes[] = {meshes::box(), meshes::sphere(0.6f, 8, 6),
                                          meshes::cylinder(0.4f, 2.f, 8),
                                          meshes::cone(0.8f, 2.f, 6)};
        std::shared_ptr<Material> paints[] = {Material::lit(Vec4(0.6f, 0.4f, 0.2f, 1)),
                                              Material::lit(Vec4(0.5f, 0.5f, 0.5f, 1)),
                                              Material::lit(Vec4(0.2f, 0.4f, 0.2f, 1))};
        // Objects spread over the view and around it, as a level's are.
        Random& rnd = engine.random();
        for (int i = 0; i < objects; ++i) {
            GameObject& o = engine.createObject("Thing");
            float x = rnd.range(-90.f, 90.f), z = rnd.range(-90.f, 90.f);
            o.transform().setPosition(Vec3(x, ground.sample(x, z) + 1.f, z));
            // The 4 shapes and 3 paints are shared and repeat as 12 pairs, so 500 objects use each
            // pair 41 or 42 times.
            o.addComponent<MeshRenderer>(shapes[i % 4], paints[i % 3]);
        }
        GameObject& cam = engine.createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition(Vec3(0.f, 6.f, -40.f));
        cam.transform().lookAt(Vec3(0.f, 0.f, 0.f));
        // The farthest corner of the ground is about 167 units from the camera, so the far plane
        // cuts nothing off; culling comes from what lies beside or behind the view.
        cam.addComponent<Camera>().farClipPlane = 300.f;

        // With no widgets no draw list is provided at all, so the plain scenes have no overlay
        // from here.
        if (widgets > 0) {
            auto w = std::make_shared<Widgets>();
            w->list.screenWidth = 1280;
            w->list.screenHeight = 720;
            ui::Batch b;
            for (int i = 0; i < widgets; ++i) {
                // Rows of 20, stepped 62 across and 70 down. Widget 199 lands at (1178, 630) and
                // its 60-unit quad ends at (1238, 690), still on screen; an eleventh row would run
                // off the bottom.
                float x = static_cast<float>(i % 20) * 62.f, y = static_cast<float>(i / 20) * 70.f;
                Vec4 c(0.1f, 0.1f, 0.1f, 0.5f);
                // Two triangles of three vertices each, with the shared corners repeated because
                // there is no index list.
                b.vertices.insert(b.vertices.end(), {{{x, y}, {0, 0}, c},
                                                     {{x + 60, y}, {1, 0}, c},
                                                     {{x + 60, y + 60}, {1, 1}, c},
                                                     {{x, y}, {0, 0}, c},
                                                     {{x + 60, y + 60}, {1, 1}, c},
                                                     {{x, y + 60}, {0, 1}, c}});
                // A texture change every 10 widgets, as text between panels does.
                if (i % 10 == 9) {
                    // A batch closes on every tenth quad, so the count should be a multiple of 10:
                    // 200 widgets make 20 batches.
                    w->list.batches.push_back(std::move(b));
                    // A moved-from batch has unspecified contents, so it is reset before the next
                    // quads go in.
                    b = {};
                }
            }
            // Registered under the interface type rather than as Widgets, so a lookup for a
            // DrawListSource finds it.
            engine.provide<ui::DrawListSource>(w);
        }
        return true;
    }
};

// Runs frames while the benchmark asks and reports them.
void runFrames(benchmark::State& state, Scene& s) {
    s.engine.step(kFrame);  // first frame uploads meshes
    double seconds = 0.0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.engine.step(kFrame);
        // Waits for the GPU, so the time covers the drawing itself and not just issuing it.
        s.renderer->finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The floor of 1 guards the division if no iteration ran.
    const double perFrame =
        seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["fps"] = 1.0 / perFrame;
    // A frame of 20 ms reads 1.2 here and 50 in fps.
    state.counters["of_16.7ms"] = perFrame / kFrame;
    // The counts from here on describe the last frame drawn, while the times above are averages.
    state.counters["draw_calls"] = s.renderer->stats().drawCalls;
    state.counters["ui_draw_calls"] = s.renderer->stats().uiDrawCalls;
    state.counters["culled"] = s.renderer->stats().objectsCulled;
}

// One whole frame (engine step, cameras, overlay, present), GPU work included.
void BM_LitScene(benchmark::State& state) {
    Scene s;
    if (!s.build(static_cast<int>(state.range(0)), 0)) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    runFrames(state, s);
}
// Real time is used because work on the driver's own threads would not show in the main thread's
// CPU time.
BENCHMARK(BM_LitScene)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene with sun shadows (one extra depth pass).
void BM_LitSceneShadows(benchmark::State& state) {
    Scene s;
    if (!s.build(static_cast<int>(state.range(0)), 0)) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    // Set before runFrames(), so its untimed first step already draws the shadow pass and takes
    // the first-use cost.
    s.renderer->settings().shadows = true;
    runFrames(state, s);
    state.counters["shadow_casters"] = s.renderer->stats().shadowCasters;
}
BENCHMARK(BM_LitSceneShadows)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 500-object scene with 200 widgets over it.
void BM_LitSceneWithWidgets(benchmark::State& state) {
    Scene s;
    if (!s.build(500, static_cast<int>(state.range(0)))) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    runFrames(state, s);
}
// Set against the 500-object case of BM_LitScene, the difference in time is the cost of the
// overlay.
BENCHMARK(BM_LitSceneWithWidgets)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
