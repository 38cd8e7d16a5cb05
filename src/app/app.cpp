#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

#include "app/lifecycle.h"
#include "app/script.h"
#include "content/autoplay.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "frontend/fire_mode_settings.h"
#include "platform/ads/house_ads.h"
#include "platform/device/android_bridge.h"
#include "platform/device/desktop_notifications.h"
#include "platform/device/services_core.h"
#include "platform/audio/audio_system.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/engine/sqlite_store.h"
#include "platform/nav/nav_world.h"
#include "platform/render/renderer.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui_system.h"

#ifndef TQ_VERSION
#define TQ_VERSION "dev"
#endif

namespace tq::app {

namespace {

std::atomic<bool> gStop{false};
std::atomic<int> gSignal{0};  // the signal that asked to stop, if one did

extern "C" void onSignal(int sig) {
    gSignal.store(sig);
    gStop.store(true);
}

// A closed terminal (SIGHUP) ends the run as cleanly as Ctrl-C or SIGTERM.
void installSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

// Going away: a phone's background events and a desktop window's focus.
std::optional<bool> backgroundChange(const SDL_Event& e) {
    switch (e.type) {
        case SDL_APP_WILLENTERBACKGROUND:
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            return false;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) return false;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool isIndex(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 6;
}

bool loadStartScene(Engine& engine, const Options& o) {
    if (o.level) LockManagerManager::Levels = *o.level;
    if (o.autoplay) content::Autoplay::of(engine).setOn(true);
    if (!o.scene) return engine.loadSceneNow(content::kLoadingBuildIndex);
    if (isIndex(*o.scene)) return engine.loadSceneNow(std::stoi(*o.scene));
    return engine.loadSceneNow(*o.scene);
}

const std::vector<std::string>& knownSettings() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = ads::HouseAdSettings::keys();
        k.push_back("probe.url");
        k.push_back("device.installed-apps");
        return k;
    }();
    return keys;
}

// "stats: 19 draw calls, 219420 triangles, 1 camera (1 skipped), 1457 objects
// | Main Camera: 18 draw calls, 219000 triangles, 1457 objects | Cameras[5]: skipped"
std::string statsLine(const render::FrameStats& s) {
    auto plural = [](long long n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string line = "stats: " + plural(s.drawCalls, "draw call", "draw calls") + ", " +
                       plural(static_cast<long long>(s.triangles), "triangle", "triangles") +
                       ", " + plural(s.camerasRendered, "camera", "cameras");
    if (s.camerasSkipped > 0) line += " (" + std::to_string(s.camerasSkipped) + " skipped)";
    line += ", " + plural(s.objectsVisible, "object", "objects");
    for (std::size_t i = 0; i < s.cameraCount; ++i) {
        const render::CameraStats& c = s.cameras[i];
        line += std::string(" | ") + c.name.data() + ": ";
        if (c.skipped)
            line += "skipped";
        else
            line += plural(c.drawCalls, "draw call", "draw calls") + ", " +
                    plural(static_cast<long long>(c.triangles), "triangle", "triangles") + ", " +
                    plural(c.objects, "object", "objects");
    }
    return line;
}

}  // namespace

void requestStop() { gStop.store(true); }
bool stopRequested() { return gStop.load(); }

int run(const Options& o) {
    // A script is read whole before anything runs: a bad line costs nothing.
    std::optional<Script> script;
    if (o.script) {
        ScriptParse parsed = loadScript(*o.script, o.dt ? *o.dt : 1.0 / 60.0);
        if (!parsed.error.empty()) {
            std::cerr << "timberline: " << parsed.error << "\n";
            return 2;
        }
        script = std::move(parsed.script);
    }
    const bool scriptShoots =
        script && std::any_of(script->commands.begin(), script->commands.end(), [](const auto& c) {
            return c.kind == ScriptCommand::Kind::Screenshot;
        });
    const bool scriptCounts =
        script && std::any_of(script->commands.begin(), script->commands.end(), [](const auto& c) {
            return c.kind == ScriptCommand::Kind::ExpectStat;
        });

    // Backend settings: an unknown key is a typo, told before anything runs.
    auto settings = std::make_shared<Settings>();
    for (const auto& [key, value] : o.settings) {
        const auto& known = knownSettings();
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::cerr << "timberline: unknown setting \"" << key << "\"; settings are:";
            for (const auto& k : known) std::cerr << " " << k;
            std::cerr << "\n";
            return 2;
        }
        settings->set(key, value);
    }

    installSignalHandlers();
    auto engine = std::make_unique<Engine>(o.seed);
    engine->log().addSink(std::make_shared<StderrSink>());

    auto store = std::make_unique<SqliteStore>(
        o.dataDir ? *o.dataDir : SqliteStore::defaultDirectory(), engine->log());
    engine->setStore(store.get());
    engine->log().info("progress is kept in \"" + store->path().string() + "\"");
    // Slow navigation bakes are kept beside the progress.
    NavWorld::of(*engine).setCacheDirectory(store->path().parent_path() / "navcache");
    FireModeSettings::installGameHooks();
    engine->provide(settings);
    // The desktop advert networks; the consent choice is kept beside the progress.
    ads::HouseAdSettings adSettings = ads::HouseAdSettings::from(*settings, engine->log());
    adSettings.consentFile = store->path().parent_path() / "consent.txt";
    ads::HouseAds::install(*engine, adSettings);
    // Reminders in a file of their own beside the progress; headless runs
    // show due ones in the game only.
    device::DesktopNotifications::install(
        *engine, {store->path().parent_path() / "notifications.txt", !o.headless});
    engine->provide<device::ServicesCore>(std::make_shared<device::DesktopServicesCore>(*engine));
    // The desktop's "installed" apps, for the promotion banners' test.
    engine->provide<device::AndroidBridge>(
        std::make_shared<device::PackageListBridge>(settings->list("device.installed-apps")));

    // Scenes set the render settings while they build; the GPU side comes
    // with the window.
    auto renderer = std::make_shared<render::Renderer>();
    renderer->setScreenSize(o.windowWidth, o.windowHeight);
    engine->provide(renderer);
    engine->addSystem(renderer, render::Renderer::kSystemOrder);
    // Widgets and sound exist before any scene makes a canvas or a source.
    ui::UiSystem& widgets = ui::UiSystem::of(*engine);
    widgets.setScreenSize(o.windowWidth, o.windowHeight);
    widgets.setSafeArea(
        {o.safeArea.left, o.safeArea.top, o.safeArea.right, o.safeArea.bottom});
    audio::AudioSystem::install(
        *engine, o.headless ? audio::AudioOutput::Silent : audio::AudioOutput::Device);

    // Headless runs record the pages they would open; no browser starts.
    device::installUrlOpener(*engine, o.headless);

    content::registerScenes(*engine);
    content::createPersistentObjects(*engine);
    if (!loadStartScene(*engine, o)) {
        std::cerr << "timberline: no scene \"" << *o.scene << "\"; scenes are:";
        for (const SceneInfo& s : engine->scenes())
            std::cerr << " " << s.buildIndex << "=" << s.name;
        std::cerr << "\n";
        return 2;
    }

    AppLifecycle lifecycle(*engine, *store);
    sdl::Window window;
    sdl::InputBackend devices;
    // Headless runs draw only for a screenshot or the renderer's counts, into
    // a hidden offscreen context.
    const bool draws = !o.headless || o.screenshot || scriptShoots || scriptCounts || o.stats;
    if (draws) {
        if (o.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        sdl::Window::Settings ws;
        ws.width = o.windowWidth;
        ws.height = o.windowHeight;
        ws.fullscreen = o.fullscreen;
        ws.hidden = o.headless;
        ws.gles = o.gles;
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
        engine->log().info("rendering through " + renderer->contextVersion());
        if (!o.headless) devices.start();
    }

    const double fixedDt = o.dt ? *o.dt : (o.headless ? 1.0 / 60.0 : 0.0);
    std::unique_ptr<ScriptRunner> runner;
    if (script) {
        ScriptRunner::Hooks hooks;
        hooks.background = [&](bool away) { lifecycle.setBackground(away); };
        if (draws) {
            hooks.screenshot = [&](const std::filesystem::path& f) {
                return render::saveScreenshot(*engine, f);
            };
            hooks.stats = [&]() -> const render::FrameStats* {
                return renderer->framesRendered() > 0 ? &renderer->stats() : nullptr;
            };
        }
        // Windowed runs without --dt count `wait` in nominal 60 Hz frames.
        runner = std::make_unique<ScriptRunner>(*engine, std::move(*script),
                                                fixedDt > 0 ? fixedDt : 1.0 / 60.0, hooks);
    }
    std::uint64_t scriptFrames = 0;  // frames to run before the script's next command
    double sinceStats = 0.0;         // real seconds since the last --stats line
    int exitCode = 0;
    auto last = std::chrono::steady_clock::now();
    while (!gStop.load() && !engine->quitRequested()) {
        if (o.frames && engine->time().frameCount >= *o.frames) break;
        if (runner && scriptFrames == 0 && runner->state() == ScriptRunner::State::Running) {
            scriptFrames = runner->advance();
            if (runner->state() == ScriptRunner::State::Failed) {
                std::cerr << "timberline: " << runner->failure() << "\n";
                exitCode = 1;
                break;
            }
            if (runner->state() == ScriptRunner::State::Quit) break;
            // Headless, the run is the script; a window stays open for the player.
            if (runner->state() == ScriptRunner::State::Finished && o.headless) break;
        }
        if (window.isOpen() && !o.headless) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (const std::optional<bool> away = backgroundChange(e))
                    lifecycle.setBackground(*away);
                if (devices.handle(e, engine->input())) requestStop();
            }
            devices.frame(engine->input());
            if (gStop.load()) break;
        }
        auto now = std::chrono::steady_clock::now();
        double realDt = fixedDt > 0 ? fixedDt : std::chrono::duration<double>(now - last).count();
        last = now;
        if (window.isOpen()) {
            renderer->setScreenSize(window.width(), window.height());
            widgets.setScreenSize(window.width(), window.height());
        }
        engine->step(realDt);
        if (scriptFrames > 0) --scriptFrames;
        if (o.stats && (sinceStats += realDt) >= 1.0 && renderer->framesRendered() > 0) {
            sinceStats = 0.0;
            std::cout << statsLine(renderer->stats()) << std::endl;
        }
        if (window.isOpen() && !o.headless) window.swap();
    }

    if (o.screenshot && !render::saveScreenshot(*engine, *o.screenshot)) exitCode = 1;
    // A script cut short by a signal did not do what it was asked to.
    if (runner && runner->state() == ScriptRunner::State::Running && gSignal.load() != 0)
        exitCode = 128 + gSignal.load();

    runner.reset();  // it listens to the engine's log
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
