#include <gtest/gtest.h>

#include <functional>

#include "content/scenes.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace tq {
namespace {

struct Ads : ::testing::Test {
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    Ads() {
        engine.log().addSink(logged);
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
    }
};

TEST_F(Ads, OneInstanceOutlivesEverySceneLoad) {
    AdsManager* first = AdsManager::instance;
    ASSERT_NE(first, nullptr);
    first->ShowSmallBanner();
    for (const char* scene : {"Menu", "Weapon", "Level", "Hunting", "Menu"}) {
        ASSERT_TRUE(engine.loadScene(scene));
        engine.step(1.0 / 60);
        EXPECT_EQ(AdsManager::instance, first) << scene;
    }
    EXPECT_TRUE(AdsManager::instance->smallBannerVisible()) << "the small banner stays up";
}

TEST_F(Ads, ASecondCoordinatorGivesWayToTheFirst) {
    AdsManager* first = AdsManager::instance;
    engine.registerScene("WithCopy", 30,
                         [](Engine& e) { e.createObject("AdsCopy").addComponent<AdsManager>(); });
    engine.loadScene("WithCopy");
    engine.step(1.0 / 60);
    engine.step(1.0 / 60);
    EXPECT_EQ(AdsManager::instance, first);
    EXPECT_EQ(engine.findObjectsOfType<AdsManager>().size(), 1u);
}

TEST(AdsShutdown, InstanceIsClearedWithItsCoordinator) {
    {
        Engine engine;
        content::createPersistentObjects(engine);
        EXPECT_NE(AdsManager::instance, nullptr);
    }
    EXPECT_EQ(AdsManager::instance, nullptr);
}

using Request = void (AdsManager::*)();

struct RequestCase {
    const char* name;
    std::vector<Request> requests;
    bool small, large;
    const char* lastLog;
};

class AdRequests : public Ads, public ::testing::WithParamInterface<RequestCase> {};

// Whatever the state, a request returns normally and leaves the banners as asked.
TEST_P(AdRequests, LeaveTheBannersAsAsked) {
    AdsManager& ads = *AdsManager::instance;
    for (Request r : GetParam().requests) (ads.*r)();
    EXPECT_EQ(ads.smallBannerVisible(), GetParam().small);
    EXPECT_EQ(ads.largeBannerVisible(), GetParam().large);
    ASSERT_FALSE(logged->lines().empty());
    EXPECT_EQ(logged->lines().back().text, GetParam().lastLog);
}

const RequestCase kRequests[] = {
    {"SmallBannerShows", {&AdsManager::ShowSmallBanner}, true, false, "ads: small banner shown"},
    {"SmallBannerTwiceChangesNothing",
     {&AdsManager::ShowSmallBanner, &AdsManager::ShowSmallBanner},
     true,
     false,
     "ads: small banner already showing"},
    {"LargeBannerTwiceChangesNothing",
     {&AdsManager::ShowLargeBanner, &AdsManager::ShowLargeBanner},
     false,
     true,
     "ads: large banner already showing"},
    {"HidingAHiddenLargeBanner",
     {&AdsManager::HideLargeBanner},
     false,
     false,
     "ads: large banner already hidden"},
    {"PanelCadence",
     {&AdsManager::ShowSmallBanner, &AdsManager::ShowInterstitialAd, &AdsManager::ShowLargeBanner,
      &AdsManager::HideLargeBanner},
     true,
     false,
     "ads: large banner hidden"},
    {"InterstitialWithNoneReady",
     {&AdsManager::ShowInterstitialAd},
     false,
     false,
     "ads: interstitial requested; none is ready, nothing shown"},
    {"HideSmallBanner",
     {&AdsManager::ShowSmallBanner, &AdsManager::HideSmallBanner},
     false,
     false,
     "ads: small banner hidden"},
};

INSTANTIATE_TEST_SUITE_P(Ads, AdRequests, ::testing::ValuesIn(kRequests),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq
