/*
 * Fills the engine's scene table and creates the objects that belong to no single scene. An entry
 * pairs a name and a build index with a builder that takes the engine, so registering stores the
 * recipe and leaves the building for later. The demo scenes add their own entries through
 * functions called here.
 */
#include "content/scenes.h"

#include <string>

#include "content/front_scenes.h"
#include "content/lodge_scene.h"
#include "content/mission_scenes.h"
#include "content/services_objects.h"
#include "content/animaldemo.h"
#include "content/craft_demo.h"
#include "content/model_viewer.h"
#include "content/navdemo.h"
#include "content/renderdemo.h"
#include "platform/ads/video_sample_manager.h"
#include "platform/engine/engine.h"
#include "progress/keys.h"
#include "frontend/trophy_lodge.h"
#include "services/ads_manager.h"

namespace tq::content {

void registerScenes(Engine& engine) {
    engine.registerScene(std::string(kLoadingScene), kLoadingBuildIndex, [](Engine& e) {
        // The loading screen is built first, then the services are added to the same scene.
        buildLoadingScene(e);
        addStartupServices(e);
    });
    engine.registerScene(std::string(scenes::kMenu), 1, [](Engine& e) {
        buildMenuScene(e);
        // The canvas is looked up by name and dereferenced at once, so buildMenuScene has to run
        // first and must leave an object called "Canvas".
        addPromotionBanners(e, *e.find("Canvas"));
    });
    engine.registerScene(std::string(scenes::kWeapon), 2, buildWeaponScene);
    engine.registerScene(std::string(scenes::kLevel), 3, buildLevelScene);
    engine.registerScene(std::string(kSurvivalScene), scenes::kSurvivalBuildIndex,
                         buildSurvivalScene);
    engine.registerScene(std::string(kHuntingScene), scenes::kHuntingBuildIndex, buildHuntingScene);
    engine.registerScene(std::string(kLodgeScene), kLodgeBuildIndex, buildLodgeScene);
    registerNavDemo(engine);
    registerRenderDemo(engine);
    registerAnimalDemo(engine);
    registerCraftDemo(engine);
    registerModelViewer(engine);
}

void createPersistentObjects(Engine& engine) {
    // The batch lasts until the function returns, so both objects are created, and the advert
    // fields filled in, while it is open.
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
    engine.createObject("VideoSampleManager").addComponent<ads::VideoSampleManager>();
}

}  // namespace tq::content
