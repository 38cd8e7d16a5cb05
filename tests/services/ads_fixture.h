#pragma once
// An engine with the scripted advert SDKs installed and a coordinator built
// from scene settings, as the start-up scene builds it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/ads/scripted_ads.h"
#include "platform/engine/engine.h"
#include "services/ads_manager.h"

namespace tq::testing {

struct AdsFixture : ::testing::Test {
    std::shared_ptr<ads::Journal> journal = std::make_shared<ads::Journal>();
    std::shared_ptr<ads::ScriptedBannerNetwork> banners =
        std::make_shared<ads::ScriptedBannerNetwork>(journal);
    std::shared_ptr<ads::ScriptedConsent> consent = std::make_shared<ads::ScriptedConsent>(journal);
    std::shared_ptr<ads::ScriptedVideoNetwork> videos =
        std::make_shared<ads::ScriptedVideoNetwork>(journal);
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();

    AdsFixture() {
        engine.log().addSink(logged);
        engine.provide<ads::BannerNetwork>(banners);
        engine.provide<ads::ConsentSdk>(consent);
        engine.provide<ads::VideoNetwork>(videos);
        engine.registerScene("Empty", 1, [](Engine&) {});
    }

    AdsManager& makeCoordinator(std::function<void(AdsManager&)> tune = {},
                                const char* name = "AdsManager") {
        Engine::Batch batch(engine);
        auto& m = engine.createObject(name).addComponent<AdsManager>();
        m.largeBannerId = "unit/large";
        m.smallBannerId = "unit/small";
        m.interstitialId = "unit/interstitial";
        m.videoGameId = "game-42";
        m.videoPlacement = "Interstitial_Android";
        m.rewardedPlacement = "Rewarded_Android";
        m.rewarded_string = "Coins";
        if (tune) tune(m);
        return m;
    }
    void frame() { engine.step(1.0 / 60); }
    // Nothing asks for the rewarded placement's first load; the network
    // reports loads through the listener of the last load request, which the
    // first interstitial's load brings.
    void giveLoadListener() {
        banners->answerInterstitial();
        frame();
    }
    std::string lastLog() const {
        auto lines = logged->lines();
        return lines.empty() ? std::string() : lines.back().text;
    }
};

}  // namespace tq::testing
