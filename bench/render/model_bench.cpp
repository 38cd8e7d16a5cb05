// Models: loading every file, skinning on the CPU, and the hunting scene at
// scale with animated animals from their models against the box bodies in
// the same run.
//
// Figures:
//   BM_LoadEveryModel      every file under data/models parsed afresh, as a
//                          fraction of 100 ms (the goal is at most 1)
//   BM_AnimatorsWithClips  1,000 animals' animators playing clips (sampling,
//                          cross-fades, skinning matrices): microseconds per
//                          animal per frame (goal at most 2)
//   BM_HuntWithAnimals     the level with 1,000 walking animals and 2,000
//                          trees at 1280x720: the frame (animation and
//                          render) as a fraction of 16.7 ms, draw calls of the
//                          frame and of the player camera; the models' case
//                          also prints its frame over the boxes' (run first)
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "content/animals.h"
#include "content/scenes.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/lock_manager_manager.h"
#include "offscreen_window.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui_system.h"
#include "progress/mission/hunt_mission.h"

namespace {

using namespace tq;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

void BM_LoadEveryModel(benchmark::State& state) {
    std::vector<std::filesystem::path> files;
    // The list of files is built once, outside the timed loop. The iterator stays in this one
    // folder without entering subfolders, and its constructor throws if the folder cannot be
    // opened.
    for (const auto& e : std::filesystem::directory_iterator(render::modelDirectory()))
        if (e.path().extension() == ".glb") files.push_back(e.path());
    Log log;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Each pass parses all the files again. DoNotOptimize keeps the unused results, so the
        // compiler cannot drop the work being timed.
        for (const auto& f : files) benchmark::DoNotOptimize(render::loadModel(f, log));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["files"] = static_cast<double>(files.size());
    // Seconds per pass over 0.1 s, so a pass of 50 ms reads 0.5.
    state.counters["of_100ms"] = seconds / static_cast<double>(state.iterations()) / 0.1;
}
BENCHMARK(BM_LoadEveryModel)->Unit(benchmark::kMillisecond);

// Animals of every species in the scene, each walking, running or idling.
std::vector<Animator*> herd(Engine& engine, int count, float spread) {
    const content::Species kinds[] = {content::Species::Deer, content::Species::Wolf,
                                      content::Species::Boar};
    const char* states[] = {"Walk", "Run", "Idle"};
    std::vector<Animator*> out;
    // A fixed seed, started afresh on each call, gives the box case and the model case the same
    // positions and headings.
    Random rnd(5);
    Engine::Batch batch(engine);
    for (int i = 0; i < count; ++i) {
        const float x = rnd.range(-spread, spread), z = rnd.range(-spread, spread);
        // i % 3 picks the species here and the state below, so the two go together: deer walk,
        // wolves run and boars idle. Animal 4, for example, is a running wolf. Height is left at 0
        // for a caller with terrain to correct.
        content::AnimalBody b = content::buildAnimalBody(engine, kinds[i % 3], {x, 0.f, z},
                                                         rnd.range(0.f, 360.f));
        // Writes all five flags, so exactly one is true whatever the animator started with.
        // Attacking and Dead come out false for every animal. The string_view makes this a
        // comparison of text, not of pointers.
        for (const char* p : {"Idle", "Walk", "Run", "Attacking", "Dead"})
            b.animator->setBool(p, std::string_view(p) == states[i % 3]);
        out.push_back(b.animator);
    }
    return out;
}

// Calls advance() on the animators directly and never steps the engine, so simulation and
// rendering stay out of the figure. The kind of body is chosen before herd() builds the animals.
void BM_AnimatorsWithClips(benchmark::State& state) {
    content::setAnimalBodies(content::AnimalBodies::Models);
    Engine engine{3};
    const std::vector<Animator*> animals = herd(engine, 1000, 60.f);
    // Half a second of untimed play (30 steps of 1/60 s) takes the animators past their starting
    // state before measuring.
    for (int i = 0; i < 30; ++i)
        for (Animator* a : animals) a->advance(static_cast<float>(kFrame));
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (Animator* a : animals) a->advance(static_cast<float>(kFrame));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Seconds per pass, per animal, in microseconds: a 2 ms pass over 1,000 animals reads 2.
    state.counters["us_per_animal"] =
        seconds / static_cast<double>(state.iterations()) / static_cast<double>(animals.size()) * 1e6;
}
BENCHMARK(BM_AnimatorsWithClips)->Unit(benchmark::kMillisecond);

double g_boxFrame = 0.0;  // the boxes' frame, seconds, for the models' ratio

void BM_HuntWithAnimals(benchmark::State& state) {
    const bool models = state.range(0) != 0;
    content::setAnimalBodies(models ? content::AnimalBodies::Models : content::AnimalBodies::Boxes);
    auto renderer = std::make_shared<render::Renderer>();
    // The window comes first because initGpu() needs its GL context; the || skips initGpu() when
    // no window opened.
    if (!bench::offscreenWindow("model_bench", kWidth, kHeight).isOpen() || !renderer->initGpu()) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    Engine engine{7};
    renderer->setScreenSize(kWidth, kHeight);
    engine.provide(renderer);
    // With the renderer added as a system, engine.step() also draws the frame, which is why
    // render() is never called here.
    engine.addSystem(renderer, render::Renderer::kSystemOrder);
    ui::UiSystem::of(engine).setScreenSize(kWidth, kHeight);
    content::registerScenes(engine);
    content::createPersistentObjects(engine);
    FireModeSettings::installGameHooks();
    LockManagerManager::Levels = 5;
    engine.loadSceneNow(5);
    // Closes the objective panel, whose level camera would otherwise be drawn over the player's.
    engine.findObjectOfType<InGameManager>()->GotIT();
    const auto* ground = engine.findObjectOfType<HeightfieldCollider>();
    if (!ground || !ground->heightmap()) {
        state.SkipWithError("no hunting scene");
        return;
    }
    const Heightmap& map = *ground->heightmap();
    std::vector<Animator*> animals = herd(engine, 1000, 60.f);
    for (Animator* a : animals) {
        // The animator sits on a child object, so the parent is the one to move. herd() placed it
        // at height 0; only y changes here, to the ground height under it.
        Transform& t = a->gameObject().transform().parent()->gameObject().transform();
        Vec3 p = t.position();
        p.y = map.sample(p.x, p.z);
        t.setPosition(p);
    }
    {
        // The block ends the batch before the engine is first stepped below.
        Engine::Batch batch(engine);
        auto pine = render::model("tree_pine", engine.log());
        auto birch = render::model("tree_birch", engine.log());
        Random rnd(99);
        for (int i = 0; i < 2000; ++i) {
            const float x = rnd.range(-78.f, 78.f), z = rnd.range(-78.f, 78.f);
            GameObject& t = engine.createObject("Tree");
            // Sunk 0.1 below the height sampled at the trunk's centre, as the ground may fall away
            // around it.
            t.transform().setPosition({x, map.sample(x, z) - 0.1f, z});
            t.transform().setEulerAngles({0.f, rnd.range(0.f, 360.f), 0.f});
            t.transform().setLocalScale(Vec3(rnd.range(0.8f, 1.4f)));
            // Every third tree is a birch: 667 of the 2,000, the rest pines. A tree gets one
            // renderer per model part, and all trees of a kind use the same meshes and materials.
            for (const auto& part : (i % 3 == 0 ? birch : pine)->parts)
                t.addComponent<render::MeshRenderer>(part.mesh, part.material);
        }
    }
    // These untimed steps draw as well, so first-use uploads are done before the timed frames.
    for (int i = 0; i < 10; ++i) engine.step(kFrame);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine.step(kFrame);
        // Waits for the GPU, so that queued drawing counts towards the frame that issued it.
        renderer->finish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double frame = seconds / static_cast<double>(state.iterations());
    // Read after the loop, so the draw counts are those of the last frame, not averages.
    const render::FrameStats& st = renderer->stats();
    state.counters["of_16.7ms"] = frame / kFrame;
    state.counters["draw_calls"] = st.drawCalls;
    for (std::size_t i = 0; i < st.cameraCount; ++i)
        if (std::string_view(st.cameras[i].name.data()) == "Main Camera" && !st.cameras[i].skipped)
            state.counters["main_camera_draws"] = st.cameras[i].drawCalls;
    if (!models) g_boxFrame = frame;
    // Needs the box case to have run earlier in the same process; with the model case alone
    // g_boxFrame is still 0 and the ratio is left out. Boxes at 8 ms and models at 10 ms give
    // 1.25.
    if (models && g_boxFrame > 0.0) state.counters["vs_boxes"] = frame / g_boxFrame;
    state.SetLabel(models ? "models" : "box bodies");
    // This and the kind of body are shared by the whole process, so both are put back for whatever
    // runs next.
    LockManagerManager::Levels = 0;
    content::setAnimalBodies(content::AnimalBodies::Models);
}
// Arg(0) before Arg(1) runs the boxes first, as the ratio requires. The fixed 20 iterations make
// both cases time the same number of simulation steps.
BENCHMARK(BM_HuntWithAnimals)->ArgNames({"models"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
