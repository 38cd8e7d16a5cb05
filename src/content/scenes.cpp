#include "content/scenes.h"

#include <string>
#include <vector>

#include "content/mission_scenes.h"
#include "content/services_objects.h"
#include "content/widgets.h"
#include "frontend/lock_manager_manager.h"

#include "content/animaldemo.h"
#include "content/navdemo.h"
#include "content/renderdemo.h"
#include "platform/engine/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progress/keys.h"
#include "services/ads_manager.h"

namespace tq::content {

namespace {

// Stands in for a screen that is not built yet: says so in the log and on
// screen, and offers the way on so that the game can be played end to end.
class PlaceholderScene : public Component {
  public:
    struct Way {
        const char* operation;  // button binding, e.g. "Continue"
        const char* caption;
        int buildIndex;  // scene it loads
        int levelIndex;  // current level index it sets first; < 0 leaves it
    };

    PlaceholderScene(std::string what, std::vector<Way> ways)
        : what_(std::move(what)), ways_(std::move(ways)) {
        for (const Way& w : ways_) expose(w.operation, [this, w] { go(w); });
    }
    const std::string& what() const { return what_; }
    const std::vector<Way>& ways() const { return ways_; }

  protected:
    void onCreate() override {
        const SceneInfo& s = engine().activeScene();
        log().info("scene \"" + s.name + "\" (build index " + std::to_string(s.buildIndex) +
                   "): placeholder for the " + what_);
        time().setTimeScale(1.0);
    }

  private:
    void go(const Way& w) {
        if (w.levelIndex >= 0) LockManagerManager::Levels = w.levelIndex;
        engine().loadScene(w.buildIndex);
    }
    std::string what_;
    std::vector<Way> ways_;
};

// The start-up stand-in moves on to the menu by itself.
class PlaceholderStartup : public Component {
  protected:
    void onStart() override { startSequence(moveOn()); }

  private:
    Sequence moveOn() {
        co_await wait(1.5);
        engine().loadScene(scenes::kMenu);
    }
};

SceneBuilder placeholder(std::string what, std::vector<PlaceholderScene::Way> ways = {}) {
    return [what = std::move(what), ways = std::move(ways)](Engine& e) {
        auto& scene = e.createObject("Scene").addComponent<PlaceholderScene>(what, ways);
        GameObject& canvas = widgets::canvas(e, "Canvas");
        widgets::cover(e, "Background", canvas, Vec4(0.16f, 0.24f, 0.20f, 1.f));
        ui::Text& title = widgets::label(e, "Title", canvas, "Timberline Quarry", 56.f,
                                         ui::anchor::kTop, {1000.f, 90.f}, {0.f, 90.f});
        title.face = ui::FontFace::Bold;
        widgets::label(e, "What", canvas, "The " + what + " is still being built.", 28.f,
                       ui::anchor::kTop, {1000.f, 60.f}, {0.f, 200.f}, ui::Align::MiddleCenter,
                       Vec4(0.85f, 0.90f, 0.85f, 1.f));
        float y = 320.f;
        for (const auto& w : ways) {
            widgets::button(e, w.operation, canvas, scene, w.operation, w.caption, ui::anchor::kTop,
                            {360.f, 64.f}, {0.f, y});
            y += 84.f;
        }
    };
}

}  // namespace

void registerScenes(Engine& engine) {
    using Way = PlaceholderScene::Way;
    SceneBuilder startup = placeholder("start-up loading screen");
    engine.registerScene(std::string(kLoadingScene), kLoadingBuildIndex, [startup](Engine& e) {
        startup(e);
        e.createObject("Startup").addComponent<PlaceholderStartup>();
        addStartupServices(e);
    });
    SceneBuilder menu = placeholder("main menu", {Way{"Continue", "PLAY", 2, -1}});
    engine.registerScene(std::string(scenes::kMenu), 1, [menu](Engine& e) {
        menu(e);
        addPromotionBanners(e, *e.find("Canvas"));
    });
    engine.registerScene(std::string(scenes::kWeapon), 2,
                         placeholder("weapon shop", {Way{"Continue", "CONTINUE", 3, -1}}));
    engine.registerScene(
        std::string(scenes::kLevel), 3,
        placeholder("level choice", {Way{"Hunt", "HUNT", scenes::kHuntingBuildIndex, 1},
                                     Way{"Survive", "SURVIVAL", scenes::kSurvivalBuildIndex, 1},
                                     Way{"Back", "BACK", 1, -1}}));
    engine.registerScene(std::string(kSurvivalScene), scenes::kSurvivalBuildIndex,
                         buildSurvivalScene);
    engine.registerScene(std::string(kHuntingScene), scenes::kHuntingBuildIndex, buildHuntingScene);
    registerNavDemo(engine);
    registerRenderDemo(engine);
    registerAnimalDemo(engine);
}

void createPersistentObjects(Engine& engine) {
    Engine::Batch batch(engine);
    auto& ads = engine.createObject("AdsManager").addComponent<AdsManager>();
    // The game's own units; desktop builds run on the network's test units.
    ads.largeBannerId = "ca-app-pub-7315926480151726/3902816457";
    ads.smallBannerId = "ca-app-pub-7315926480151726/8410562093";
    ads.interstitialId = "ca-app-pub-7315926480151726/5184730962";
    ads.videoGameId = "5419823";
    ads.videoPlacement = "Interstitial_Android";
    ads.rewardedPlacement = "Rewarded_Android";
    ads.isTestMode = true;
    ads.rewarded_string = "Coins";
}

}  // namespace tq::content
