#include "app/app.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "platform/engine/sqlite_store.h"
#include "platform/render/renderer.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/window.h"

#ifndef TQ_VERSION
#define TQ_VERSION "dev"
#endif

namespace tq::app {

namespace {

std::atomic<bool> gStop{false};

extern "C" void onSignal(int) { gStop.store(true); }

void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool isIndex(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 6;
}

bool loadStartScene(Engine& engine, const Options& o) {
    if (!o.scene) return engine.loadSceneNow(content::kLoadingBuildIndex);
    if (isIndex(*o.scene)) return engine.loadSceneNow(std::stoi(*o.scene));
    return engine.loadSceneNow(*o.scene);
}

}  // namespace

void requestStop() { gStop.store(true); }
bool stopRequested() { return gStop.load(); }

int run(const Options& o) {
    installSignalHandlers();
    auto engine = std::make_unique<Engine>(o.seed);
    engine->log().addSink(std::make_shared<StderrSink>());

    auto store = std::make_unique<SqliteStore>(
        o.dataDir ? *o.dataDir : SqliteStore::defaultDirectory(), engine->log());
    engine->setStore(store.get());
    engine->log().info("progress is kept in \"" + store->path().string() + "\"");

    // Scenes set the render settings while they build; the GPU side comes
    // with the window.
    auto renderer = std::make_shared<render::Renderer>();
    renderer->setScreenSize(o.windowWidth, o.windowHeight);
    engine->provide(renderer);
    engine->addSystem(renderer, render::Renderer::kSystemOrder);

    content::registerScenes(*engine);
    content::createPersistentObjects(*engine);
    if (!loadStartScene(*engine, o)) {
        std::cerr << "timberline: no scene \"" << *o.scene << "\"; scenes are:";
        for (const SceneInfo& s : engine->scenes())
            std::cerr << " " << s.buildIndex << "=" << s.name;
        std::cerr << "\n";
        return 2;
    }

    sdl::Window window;
    sdl::InputBackend devices;
    // Headless runs draw only for a screenshot, into a hidden offscreen context.
    const bool draws = !o.headless || o.screenshot;
    if (draws) {
        if (o.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        sdl::Window::Settings ws;
        ws.width = o.windowWidth;
        ws.height = o.windowHeight;
        ws.fullscreen = o.fullscreen;
        ws.hidden = o.headless;
        if (!window.open("Timberline Quarry", ws)) {
            std::cerr << "timberline: " << window.error()
                      << "\n  (run with --headless, or SDL_VIDEODRIVER=offscreen, where there is "
                         "no display)\n";
            return 1;
        }
        if (!renderer->initGpu()) {
            std::cerr << "timberline: " << renderer->error() << "\n";
            return 1;
        }
        if (!o.headless) devices.start();
    }

    const double fixedDt = o.dt ? *o.dt : (o.headless ? 1.0 / 60.0 : 0.0);
    auto last = std::chrono::steady_clock::now();
    while (!gStop.load() && !engine->quitRequested()) {
        if (o.frames && engine->time().frameCount >= *o.frames) break;
        if (window.isOpen() && !o.headless) {
            SDL_Event e;
            while (SDL_PollEvent(&e))
                if (devices.handle(e, engine->input())) requestStop();
            devices.frame(engine->input());
            if (gStop.load()) break;
        }
        auto now = std::chrono::steady_clock::now();
        double realDt = fixedDt > 0 ? fixedDt : std::chrono::duration<double>(now - last).count();
        last = now;
        if (window.isOpen()) renderer->setScreenSize(window.width(), window.height());
        engine->step(realDt);
        if (window.isOpen() && !o.headless) window.swap();
    }

    int exitCode = 0;
    if (o.screenshot && !render::saveScreenshot(*engine, *o.screenshot)) exitCode = 1;

    // Components may still write progress while they are destroyed.
    engine.reset();
    renderer.reset();  // its GPU side goes while the context is still there
    store->close();
    window.close();
    SDL_Quit();
    return exitCode;
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    ParseResult r = parseOptions(args);
    if (!r.error.empty()) {
        std::cerr << "timberline: " << r.error << "\n" << usage();
        return 2;
    }
    if (r.options.help) {
        std::cout << "Timberline Quarry: a first-person hunting game.\n" << usage();
        return 0;
    }
    if (r.options.version) {
        std::cout << "timberline " << TQ_VERSION << "\n";
        return 0;
    }
    return run(r.options);
}

}  // namespace tq::app
