#include "app/app.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>

#include "app/frame_pacer.h"
#include "app/lifecycle.h"
#include "app/script.h"
#include "content/autoplay.h"
#include "ai/posed_zones.h"
#include "content/animals.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "frontend/fire_mode_settings.h"
#include "frontend/game_settings.h"
#include "frontend/settings_panel.h"
#include "platform/ads/house_ads.h"
#include "platform/device/android_bridge.h"
#include "platform/device/desktop_notifications.h"
#include "platform/device/services_core.h"
#include "platform/audio/audio_system.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/engine/sqlite_store.h"
#include "platform/nav/nav_world.h"
#include "platform/render/renderer.h"
#include "platform/sdl/sdl_haptics.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/window.h"
#include "platform/ui/ui_system.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "platform/web/browser.h"
#endif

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
    // A reader that goes away (`--stats | head -1`) ends the run as SIGTERM does,
    // the store closed, instead of killing it mid-write.
    sigaction(SIGPIPE, &sa, nullptr);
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
#if defined(__EMSCRIPTEN__)
            // The page hidden (another tab, the phone's home screen) and shown.
            if (e.window.event == SDL_WINDOWEVENT_HIDDEN) return true;
            if (e.window.event == SDL_WINDOWEVENT_SHOWN) return false;
#endif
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
        k.push_back("animals.bodies");
        k.push_back("hunt.zones");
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

// One run of the game, step by step; what it set up goes down in its
// destructor, in order, whichever step ended the run.
class Run {
  public:
    explicit Run(const Options& o) : o_(o) {}
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Each step returns an exit code when the run must end there.
    std::optional<int> readScript();
    std::optional<int> readSettings();
    void startEngine();
    void installServices();
    void installPresentation();
    std::optional<int> loadFirstScene();
    std::optional<int> openWindow();
    void startScript();
    int playFrames();
    // One pass of the frame loop; the exit code when the run ends there.
    std::optional<int> loopOnce();
    int finish(int exitCode);

  private:
    void playOneFrame(double realDt);
    void timeFrames();  // --time-frames, once
    void pollDevices();
    // The scene as it stands, drawn now when frames are drawn only for captures.
    void drawIfOnDemand();

    const Options& o_;
    std::optional<Script> script_;
    bool scriptShoots_ = false;  // the script takes screenshots
    bool scriptCounts_ = false;  // the script checks the renderer's counts
    bool draws_ = false;         // a window or an offscreen context
    std::shared_ptr<Settings> settings_;
    // Declared before the engine, so that it outlives the components that write to it.
    std::unique_ptr<SqliteStore> store_;
    std::unique_ptr<Engine> engine_;
    // Every line of the run from its start, for the script's expect-log.
    std::shared_ptr<CaptureSink> scriptLog_;
    std::shared_ptr<render::Renderer> renderer_;
    ui::UiSystem* widgets_ = nullptr;
    std::unique_ptr<AppLifecycle> lifecycle_;
    sdl::Window window_;
    sdl::InputBackend devices_;
    FramePacer pacer_;
    std::unique_ptr<ScriptRunner> runner_;
    double fixedDt_ = 0.0;  // 0: real time
    std::uint64_t scriptFrames_ = 0;  // frames to run before the script's next command
    double sinceStats_ = 0.0;         // real seconds since the last --stats line
    bool timed_ = false;              // the --time-frames batch has run
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    std::uint64_t syncedCommits_ = 0;  // the store's commits already copied (browser)
};

// The browser keeps progress in the folder its page mounts on IndexedDB.
std::filesystem::path defaultDataDirectory() {
#if defined(__EMSCRIPTEN__)
    return web::kStorageDirectory;
#else
    return SqliteStore::defaultDirectory();
#endif
}

std::optional<int> Run::readScript() {
    if (!o_.script) return std::nullopt;
    ScriptParse parsed = loadScript(*o_.script, o_.dt ? *o_.dt : 1.0 / 60.0);
    if (!parsed.error.empty()) {
        std::cerr << "timberline: " << parsed.error << "\n";
        return 2;
    }
    script_ = std::move(parsed.script);
    auto has = [&](ScriptCommand::Kind kind) {
        return std::any_of(script_->commands.begin(), script_->commands.end(),
                           [&](const auto& c) { return c.kind == kind; });
    };
    scriptShoots_ = has(ScriptCommand::Kind::Screenshot);
    scriptCounts_ = has(ScriptCommand::Kind::ExpectStat);
    return std::nullopt;
}

// Backend settings: an unknown key is a typo, told before anything runs.
std::optional<int> Run::readSettings() {
    settings_ = std::make_shared<Settings>();
    const auto& known = knownSettings();
    for (const auto& [key, value] : o_.settings) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::cerr << "timberline: unknown setting \"" << key << "\"; settings are:";
            for (const auto& k : known) std::cerr << " " << k;
            std::cerr << "\n";
            return 2;
        }
        settings_->set(key, value);
    }
    return std::nullopt;
}

void Run::startEngine() {
    installSignalHandlers();
    engine_ = std::make_unique<Engine>(o_.seed);
    engine_->log().addSink(std::make_shared<StderrSink>());
    if (script_) {
        scriptLog_ = std::make_shared<CaptureSink>();
        engine_->log().addSink(scriptLog_);
    }
    store_ = std::make_unique<SqliteStore>(
        o_.dataDir ? *o_.dataDir : defaultDataDirectory(), engine_->log());
    engine_->setStore(store_.get());
    engine_->log().info("progress is kept in \"" + store_->path().string() + "\"");
    GameSettings::current() = GameSettings::load(*store_, engine_->log());
#if defined(__EMSCRIPTEN__)
    if (!web::storagePersists())
        engine_->log().error("this browser refused to keep data (private mode or no room): "
                             "progress lasts until the page is closed");
    syncedCommits_ = store_->commits();
    // A phone plays by touch from the start: its controls are up before the
    // first finger, not after it.
    if (web::touchScreen()) engine_->input().noteDevice(Input::Device::Touch);
#endif
}

void Run::installServices() {
    Engine& e = *engine_;
    const std::filesystem::path beside = store_->path().parent_path();
    // Slow navigation bakes are kept beside the progress.
    NavWorld::of(e).setCacheDirectory(beside / "navcache");
    FireModeSettings::installGameHooks();
    e.provide(settings_);
    // The desktop advert networks; the consent choice is kept beside the progress.
    ads::HouseAdSettings adSettings = ads::HouseAdSettings::from(*settings_, e.log());
    adSettings.consentFile = beside / "consent.txt";
    ads::HouseAds::install(e, adSettings);
    // Reminders in the progress store (the file earlier versions kept them
    // in is carried over once); headless runs show due ones in the game only.
    device::DesktopNotifications::install(e, {beside / "notifications.txt", !o_.headless});
    e.provide<device::ServicesCore>(std::make_shared<device::DesktopServicesCore>(e));
    // The desktop's "installed" apps, for the promotion banners' test.
    e.provide<device::AndroidBridge>(
        std::make_shared<device::PackageListBridge>(settings_->list("device.installed-apps")));
    // Headless runs record the pages they would open; no browser starts.
    device::installUrlOpener(e, o_.headless);
}

// Scenes set the render settings while they build; the GPU side comes with
// the window. Widgets and sound exist before any scene makes a canvas or a source.
void Run::installPresentation() {
    Engine& e = *engine_;
    renderer_ = std::make_shared<render::Renderer>();
    renderer_->setScreenSize(o_.windowWidth, o_.windowHeight);
    e.provide(renderer_);
    e.addSystem(renderer_, render::Renderer::kSystemOrder);
    widgets_ = &ui::UiSystem::of(e);
    widgets_->setScreenSize(o_.windowWidth, o_.windowHeight);
    widgets_->setSafeArea(
        {o_.safeArea.left, o_.safeArea.top, o_.safeArea.right, o_.safeArea.bottom});
    if (o_.dpi) widgets_->setDpi(*o_.dpi);
    audio::AudioSystem::install(
        e, o_.headless ? audio::AudioOutput::Silent : audio::AudioOutput::Device);
    SettingsPanel::applyAudio(e, GameSettings::current());
}

std::optional<int> Run::loadFirstScene() {
    // "boxes": the animals' old box bodies instead of their models (a
    // comparison, or a machine where the models do not draw).
    const std::string bodies = settings_->text("animals.bodies", "models");
    content::setAnimalBodies(bodies == "boxes" ? content::AnimalBodies::Boxes
                                               : content::AnimalBodies::Models);
    // "show": the animals' posed hit zones drawn over them.
    PosedZones::show = settings_->text("hunt.zones", "") == "show";
    content::registerScenes(*engine_);
    content::createPersistentObjects(*engine_);
    if (!loadStartScene(*engine_, o_)) {
        std::cerr << "timberline: no scene \"" << *o_.scene << "\"; scenes are:";
        for (const SceneInfo& s : engine_->scenes())
            std::cerr << " " << s.buildIndex << "=" << s.name;
        std::cerr << "\n";
        return 2;
    }
    lifecycle_ = std::make_unique<AppLifecycle>(*engine_, *store_);
    return std::nullopt;
}

// Headless runs draw only for a screenshot or the renderer's counts, into a
// hidden offscreen context, and only the frames they capture.
std::optional<int> Run::openWindow() {
    draws_ = !o_.headless || o_.screenshot || scriptShoots_ || scriptCounts_ || o_.stats;
    if (!draws_) return std::nullopt;
    if (o_.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    sdl::Window::Settings ws;
    ws.width = o_.windowWidth;
    ws.height = o_.windowHeight;
    ws.fullscreen = o_.fullscreen;
    ws.hidden = o_.headless;
    ws.gles = o_.gles;
    if (!window_.open("Timberline Quarry", ws)) {
        std::cerr << "timberline: " << window_.error()
                  << "\n  (run with --headless, or SDL_VIDEODRIVER=offscreen, where there is "
                     "no display)\n";
        return 1;
    }
    if (!renderer_->initGpu()) {
        std::cerr << "timberline: " << renderer_->error() << "\n";
        return 1;
    }
    renderer_->setDrawEveryFrame(!o_.headless);
    engine_->log().info("rendering through " + renderer_->contextVersion());
    float displayDpi = 0.f;
    if (!o_.dpi && !o_.headless && SDL_GetDisplayDPI(0, &displayDpi, nullptr, nullptr) == 0)
        widgets_->setDpi(displayDpi);
    if (!o_.headless) {
        devices_.start();
        if (auto rumble = sdl::SdlHaptics::open()) {
            engine_->provide<device::Haptics>(rumble);
            engine_->log().info("vibration through SDL");
        }
    }
    return std::nullopt;
}

void Run::drawIfOnDemand() {
    if (renderer_ && renderer_->hasGpu() && !renderer_->drawsEveryFrame())
        renderer_->drawNow(*engine_);
}

void Run::startScript() {
    fixedDt_ = o_.dt ? *o_.dt : (o_.headless ? 1.0 / 60.0 : 0.0);
    if (!script_) return;
    ScriptRunner::Hooks hooks;
    hooks.background = [this](bool away) { lifecycle_->setBackground(away); };
    if (draws_) {
        hooks.screenshot = [this](const std::filesystem::path& f) {
            return render::saveScreenshot(*engine_, f);
        };
        hooks.stats = [this]() -> const render::FrameStats* {
            drawIfOnDemand();
            return renderer_->framesRendered() > 0 ? &renderer_->stats() : nullptr;
        };
    }
    // Windowed runs without --dt count `wait` in nominal 60 Hz frames.
    runner_ = std::make_unique<ScriptRunner>(*engine_, std::move(*script_),
                                             fixedDt_ > 0 ? fixedDt_ : 1.0 / 60.0, hooks,
                                             scriptLog_);
}

void Run::pollDevices() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (const std::optional<bool> away = backgroundChange(e)) lifecycle_->setBackground(*away);
        if (devices_.handle(e, engine_->input())) requestStop();
    }
    devices_.frame(engine_->input());
}

int Run::playFrames() {
    last_ = std::chrono::steady_clock::now();
    for (;;)
        if (const std::optional<int> code = loopOnce()) return *code;
}

std::optional<int> Run::loopOnce() {
    if (gStop.load() || engine_->quitRequested()) return 0;
    // 1. The frame limit.
    if (o_.frames && engine_->time().frameCount >= *o_.frames) return 0;
    // 2. The script's commands due before this frame.
    if (runner_ && scriptFrames_ == 0 && runner_->state() == ScriptRunner::State::Running) {
        scriptFrames_ = runner_->advance();
        if (runner_->state() == ScriptRunner::State::Failed) {
            std::cerr << "timberline: " << runner_->failure() << "\n";
            return 1;
        }
        if (runner_->state() == ScriptRunner::State::Quit) return 0;
        if (runner_->state() == ScriptRunner::State::Finished) timeFrames();
#if defined(__EMSCRIPTEN__)
        // The page's automation reads the console for this line.
        if (runner_->state() == ScriptRunner::State::Finished) std::cout << "PASS" << std::endl;
#endif
        // Headless, the run is the script; a window stays open for the player.
        if (runner_->state() == ScriptRunner::State::Finished && o_.headless) return 0;
    }
    if (!runner_) timeFrames();
    // 3. The player's devices.
    if (window_.isOpen() && !o_.headless) {
        pollDevices();
        if (gStop.load()) return 0;
    }
    // 4. The frame itself.
    const auto now = std::chrono::steady_clock::now();
    const double realDt =
        fixedDt_ > 0 ? fixedDt_ : std::chrono::duration<double>(now - last_).count();
    last_ = now;
    playOneFrame(realDt);
#if defined(__EMSCRIPTEN__)
    // 5. What the frame committed goes on to IndexedDB (one copy in flight).
    if (store_->commits() != syncedCommits_) {
        syncedCommits_ = store_->commits();
        web::syncStorage();
    }
#endif
    return std::nullopt;
}

void Run::playOneFrame(double realDt) {
    if (window_.isOpen()) {
        renderer_->setScreenSize(window_.width(), window_.height());
        widgets_->setScreenSize(window_.width(), window_.height());
    }
    engine_->step(realDt);
    if (scriptFrames_ > 0) --scriptFrames_;
    if (o_.stats && (sinceStats_ += realDt) >= 1.0) {
        drawIfOnDemand();
        if (renderer_->framesRendered() > 0) {
            sinceStats_ = 0.0;
            std::cout << statsLine(renderer_->stats()) << std::endl;
        }
    }
    if (window_.isOpen() && !o_.headless) {
        window_.swap();
        // The player's cap; scripted runs at a fixed frame time go flat out.
        if (fixedDt_ <= 0.0) pacer_.wait(GameSettings::current().frameCap);
    }
}

// The game's own work over a batch of frames, timed as one span: in a
// browser each animation frame is too short for its coarse clock, and this
// way the page and the desktop time exactly the same steps.
void Run::timeFrames() {
    if (!o_.timeFrames || timed_) return;
    timed_ = true;
    const double dt = fixedDt_ > 0 ? fixedDt_ : 1.0 / 60.0;
    // The thread's own CPU time too, where there is a clock for it: a loaded
    // machine's other work does not count there (the page's figure comes from
    // the browser's trace).
    auto cpuMs = [] {
#if defined(__EMSCRIPTEN__)
        return 0.0;
#else
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
#endif
    };
    const double cpu0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < *o_.timeFrames; ++i) playOneFrame(dt);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuMs() - cpu0;
    const auto n = static_cast<unsigned long long>(*o_.timeFrames);
    std::printf("timed %llu frames: %.3f ms, %.5f ms a frame", n, ms, ms / static_cast<double>(n));
    if (cpu > 0) std::printf("; thread CPU %.3f ms, %.5f ms a frame", cpu, cpu / static_cast<double>(n));
    std::printf("\n");
    std::fflush(stdout);
}

int Run::finish(int exitCode) {
    // The last frame, if asked for; a write that fails fails the run.
    if (o_.screenshot && !render::saveScreenshot(*engine_, *o_.screenshot)) exitCode = 1;
    if (renderer_ && renderer_->hasGpu() && !renderer_->drawsEveryFrame())
        engine_->log().info("drew " + std::to_string(renderer_->framesRendered()) + " of " +
                            std::to_string(engine_->time().frameCount) +
                            " frames (a headless run draws only what it captures)");
    // A script cut short by a signal did not do what it was asked to.
    if (runner_ && runner_->state() == ScriptRunner::State::Running && gSignal.load() != 0)
        exitCode = 128 + gSignal.load();
    return exitCode;
}

Run::~Run() {
    runner_.reset();  // it listens to the engine's log
    lifecycle_.reset();
    // Components may still write progress while they are destroyed.
    engine_.reset();
    renderer_.reset();  // its GPU side goes while the context is still there
    if (store_) store_->close();
    window_.close();
    SDL_Quit();
}

}  // namespace

void requestStop() { gStop.store(true); }
bool stopRequested() { return gStop.load(); }

#if defined(__EMSCRIPTEN__)
// The browser calls each frame from its animation frame: the run and its
// options live on the heap until its last frame, and run() never returns.
int run(const Options& options) {
    auto* o = new Options(options);
    auto* r = new Run(*o);
    auto setUp = [&]() -> std::optional<int> {
        if (auto code = r->readScript()) return code;
        if (auto code = r->readSettings()) return code;
        r->startEngine();
        r->installServices();
        r->installPresentation();
        if (auto code = r->loadFirstScene()) return code;
        if (auto code = r->openWindow()) return code;
        r->startScript();
        return std::nullopt;
    };
    if (const std::optional<int> code = setUp()) {
        delete r;
        delete o;
        return *code;
    }
    emscripten_set_main_loop_arg(
        [](void* p) {
            auto* run = static_cast<Run*>(p);
            const std::optional<int> code = run->loopOnce();
            if (!code) return;
            emscripten_cancel_main_loop();
            const int exitCode = run->finish(*code);
            delete run;
            web::syncStorage();
            std::cout << (exitCode == 0 ? "PASS" : "FAIL") << std::endl;
        },
        r, 0, 1);
    return 0;
}
#else
int run(const Options& o) {
    Run r(o);
    // 1. The script and the settings, read whole before anything runs: a bad
    //    line costs nothing.
    if (auto code = r.readScript()) return *code;
    if (auto code = r.readSettings()) return *code;
    // 2. The engine with its store, the platform services, then what shows
    //    and sounds.
    r.startEngine();
    r.installServices();
    r.installPresentation();
    // 3. The scenes and the first of them.
    if (auto code = r.loadFirstScene()) return *code;
    // 4. A window, or an offscreen context, when anything is drawn.
    if (auto code = r.openWindow()) return *code;
    // 5. Frames, the script between them, until the run ends.
    r.startScript();
    const int played = r.playFrames();
    // 6. The last frame's screenshot and the exit status; the destructor takes
    //    everything down in order.
    return r.finish(played);
}
#endif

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
#if defined(__EMSCRIPTEN__)
    // Only a run that ends before its first frame comes back here.
    const int code = run(r.options);
    if (r.options.script) std::cout << (code == 0 ? "PASS" : "FAIL") << std::endl;
    return code;
#else
    return run(r.options);
#endif
}

}  // namespace tq::app
