#include "content/scenes.h"

#include "content/mission_scenes.h"

#include <string>

#include "content/navdemo.h"
#include "content/renderdemo.h"
#include "platform/engine/engine.h"
#include "progress/keys.h"
#include "services/ads_manager.h"

namespace tq::content {

namespace {

// Stands in for a screen that is not built yet, and says so.
class PlaceholderScene : public Component {
  public:
    explicit PlaceholderScene(std::string what) : what_(std::move(what)) {}

  protected:
    void onCreate() override {
        const SceneInfo& s = engine().activeScene();
        log().info("scene \"" + s.name + "\" (build index " + std::to_string(s.buildIndex) +
                   "): placeholder for the " + what_);
    }

  private:
    std::string what_;
};

SceneBuilder placeholder(std::string what) {
    return [what = std::move(what)](Engine& e) {
        e.createObject("Scene").addComponent<PlaceholderScene>(what);
    };
}

}  // namespace

void registerScenes(Engine& engine) {
    engine.registerScene(std::string(kLoadingScene), kLoadingBuildIndex,
                         placeholder("start-up loading screen"));
    engine.registerScene(std::string(scenes::kMenu), 1, placeholder("main menu"));
    engine.registerScene(std::string(scenes::kWeapon), 2, placeholder("weapon shop"));
    engine.registerScene(std::string(scenes::kLevel), 3, placeholder("level choice"));
    engine.registerScene(std::string(kSurvivalScene), scenes::kSurvivalBuildIndex,
                         buildSurvivalScene);
    engine.registerScene(std::string(kHuntingScene), scenes::kHuntingBuildIndex, buildHuntingScene);
    registerNavDemo(engine);
    registerRenderDemo(engine);
}

void createPersistentObjects(Engine& engine) {
    Engine::Batch batch(engine);
    engine.createObject("AdsManager").addComponent<AdsManager>();
}

}  // namespace tq::content
