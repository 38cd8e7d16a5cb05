/*
 * Drives the advert coordinator against scripted SDKs, one engine frame at a time. A typical test
 * builds the coordinator, has a scripted network answer a request, steps a frame so that the
 * answer is handed over on the main thread, then reads the journal of SDK calls, the log and the
 * coin balance. That order matters: an answer has no effect on the coordinator until a frame has
 * run. The tests go through start-up, banners, interstitials, videos with their rewards, and the
 * consent flow.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "platform/engine/game_object.h"
#include "services/ads_fixture.h"

namespace tq {
namespace {

using testing::AdsFixture;
using Entries = std::vector<std::string>;

// Gives the suite a name of its own; the parameterised suites further down derive from the same
// fixture.
struct Coordinator : AdsFixture {};


TEST_F(Coordinator, StartsConsentThenBothNetworksWithHiddenBanners) {
    AdsManager& m = makeCoordinator();
    EXPECT_EQ(AdsManager::instance, &m);
    // The whole journal is compared, so order counts as well as content. Consent is asked for
    // first, each banner is created, loaded and hidden before the next step, and the video network
    // comes last.
    EXPECT_EQ(journal->entries(), (Entries{
                                      "consent.update underAge=false",
                                      "banner.initialize",
                                      "banner.create unit/large 300x250 BottomRight",
                                      "banner[0].load",
                                      "banner[0].hide",
                                      "banner.create unit/small 320x50 TopRight",
                                      "banner[1].load",
                                      "banner[1].hide",
                                      "interstitial.load unit/interstitial",
                                      "video.initialize game-42 live",
                                  }));
    EXPECT_EQ(logged->count("Loading banner ad."), 2u);
    for (const auto& v : banners->views()) EXPECT_FALSE(v->visible) << v->name;
}

TEST_F(Coordinator, AnInitialisedVideoNetworkIsNotStartedAgain) {
    // Has to be set before the coordinator is built, because the decision is made as it starts.
    videos->setInitialized(true);
    makeCoordinator();
    EXPECT_TRUE(journal->starting("video.").empty());
}

TEST_F(Coordinator, TestModeUsesThePublishedUnitsWhateverTheFieldsHold) {
    // The change is applied inside the fixture's batch, after the ids are filled in and before the
    // coordinator starts. The units are replaced in test mode but the video game id stays, with
    // the mode passed beside it.
    makeCoordinator([](AdsManager& m) { m.isTestMode = true; });
    const std::string banner = ads::test_units::kBanner;
    EXPECT_EQ(journal->starting("banner.create"),
              (Entries{"banner.create " + banner + " 300x250 BottomRight",
                       "banner.create " + banner + " 320x50 TopRight"}));
    EXPECT_EQ(journal->starting("interstitial.load"),
              (Entries{std::string("interstitial.load ") + ads::test_units::kInterstitial}));
    EXPECT_EQ(journal->starting("video.initialize"), (Entries{"video.initialize game-42 test"}));
}

TEST_F(Coordinator, ASecondCoordinatorRemovesItselfAndStartsNothing) {
    AdsManager& first = makeCoordinator();
    engine.dontDestroyOnLoad(first.gameObject());
    // Forgets the first coordinator's start-up calls, so that whatever is in the journal
    // afterwards came from the copy.
    journal->clear();
    engine.registerScene("WithCopy", 30, [](Engine& e) {
        e.createObject("AdsCopy").addComponent<AdsManager>();
    });
    engine.loadScene("WithCopy");
    // The scene load runs at the end of the first frame; the second gives the copy's removal time
    // to take effect.
    frame();
    frame();
    EXPECT_EQ(AdsManager::instance, &first);
    EXPECT_EQ(engine.findObjectsOfType<AdsManager>().size(), 1u);
    EXPECT_EQ(engine.find("AdsCopy"), nullptr);
    EXPECT_TRUE(journal->entries().empty()) << "the copy asked the SDKs for nothing";
}

TEST_F(Coordinator, OutlivesEverySceneLoadAndIsClearedWithTheEngine) {
    AdsManager& m = makeCoordinator();
    for (int i = 0; i < 3; ++i) {
        engine.loadScene("Empty");
        frame();
        EXPECT_EQ(AdsManager::instance, &m);
    }
}

// Uses a plain test with its own engine, because the engine has to be destroyed before the check.
// The batch is declared after the engine and so ends first, which lets the coordinator start
// before everything is torn down.
TEST(CoordinatorShutdown, InstanceIsClearedWithItsCoordinator) {
    {
        Engine engine;
        Engine::Batch batch(engine);
        engine.createObject("AdsManager").addComponent<AdsManager>();
    }
    EXPECT_EQ(AdsManager::instance, nullptr);
}

TEST_F(Coordinator, WithoutAnyNetworkEveryRequestStillReturns) {
    // The fixture's engine has the scripted networks installed, so this test needs one that was
    // given none.
    Engine bare;
    auto sink = std::make_shared<CaptureSink>();
    bare.log().addSink(sink);
    AdsManager* m = nullptr;
    {
        // The batch ends with this block, so the coordinator has started before the requests
        // below.
        Engine::Batch batch(bare);
        m = &bare.createObject("AdsManager").addComponent<AdsManager>();
    }
    m->ShowSmallBanner();
    m->ShowLargeBanner();
    m->ShowInterstitialAd();
    m->ShowAnyInterstitial();
    m->ShowRewardedVideo();
    // Visibility follows what was asked for, even with no network to draw a banner. The missing
    // network is logged once, not once per request.
    EXPECT_TRUE(m->smallBannerVisible());
    EXPECT_EQ(sink->count("no banner advert network is installed; banners and interstitials are off"),
              1u);
}

// --- banners --------------------------------------------------------------------------

TEST_F(Coordinator, BannerRequestsOnlyChangeVisibility) {
    AdsManager& m = makeCoordinator();
    // Views are listed in order of creation: the large banner is 0 and the small one 1.
    auto large = banners->views()[0];
    auto small = banners->views()[1];
    m.HideLargeBanner();
    EXPECT_FALSE(large->visible) << "hiding a hidden banner changes nothing";
    m.ShowLargeBanner();
    m.ShowLargeBanner();
    EXPECT_TRUE(large->visible) << "twice is once";
    EXPECT_FALSE(small->visible);
    m.ShowSmallBanner();
    m.HideLargeBanner();
    EXPECT_TRUE(small->visible);
    EXPECT_FALSE(large->visible);
    EXPECT_EQ(banners->views().size(), 2u) << "nothing reloaded or recreated";
    EXPECT_EQ(journal->count("banner[0].load"), 1u);
}

TEST_F(Coordinator, CreatingABannerAgainReplacesTheOldView) {
    AdsManager& m = makeCoordinator();
    m.ShowLargeBanner();
    m.CreateLargeBannerView();
    auto views = banners->views();
    // The scripted network keeps destroyed views in its list, so the two from start-up and the new
    // one make three. The new view starts hidden although the one it replaces was showing.
    ASSERT_EQ(views.size(), 3u);
    EXPECT_TRUE(views[0]->destroyed);
    EXPECT_FALSE(views[2]->visible);
    EXPECT_EQ(m.largeBannerView, views[2]);
}

// --- interstitials --------------------------------------------------------------------

TEST_F(Coordinator, InterstitialNotReadyRightAfterStartUp) {
    AdsManager& m = makeCoordinator();
    m.ShowInterstitialAd();
    EXPECT_EQ(lastLog(), "Interstitial ad is not ready yet.");
    EXPECT_EQ(logged->lines().back().level, LogLevel::Error);
    // The single load is the one from start-up; asking too early does not add another.
    EXPECT_EQ(journal->count("interstitial.load unit/interstitial"), 1u) << "no load started";
}

TEST_F(Coordinator, ALoadedInterstitialReachesTheFieldOnlyOnTheMainThread) {
    AdsManager& m = makeCoordinator();
    std::shared_ptr<ads::ScriptedFullScreenAd> ad;
    std::thread sdk([&] { ad = banners->answerInterstitial(); });
    // After the join the answer has certainly been given, so an empty field means it is waiting
    // for a frame and not that it is late.
    sdk.join();
    EXPECT_EQ(m.interstitial, nullptr) << "not before the main thread takes it";
    frame();
    EXPECT_NE(m.interstitial, nullptr);
    EXPECT_TRUE(logged->contains("Interstitial ad loaded with response : scripted response"));
    // The first interstitial to arrive also starts the load of the skippable video, which is why
    // the fixture uses it to hand the video network a load listener.
    EXPECT_EQ(journal->starting("video.load"), (Entries{"video.load Interstitial_Android"}));
}

// Every video answer comes on the network's thread; the coordinator hears
// them on the main thread only (the thread sanitizer runs this too).
TEST_F(Coordinator, VideoAnswersReachTheCoordinatorOnlyOnTheMainThread) {
    AdsManager& m = makeCoordinator();
    giveLoadListener();
    // With the load listener from the line above, the network now holds listeners for both kinds
    // of answer, and the reports from the other thread have somewhere to go.
    m.ShowVideoInterstitial();  // hands the network a show listener
    ASSERT_FALSE(m.rewardedReady());
    std::thread sdk([&] {
        videos->finishInitialization();
        videos->reportShowFailure("Interstitial_Android");
        videos->reportShowComplete("Interstitial_Android", ads::ShowCompletionState::Completed);
        videos->reportLoaded("Rewarded_Android");
    });
    sdk.join();
    EXPECT_FALSE(m.rewardedReady()) << "\"loaded\" reached the coordinator off the main thread";
    // One frame delivers everything that was queued. The completed video was the interstitial
    // placement, so the rewarded flag changes and the balance does not.
    frame();
    EXPECT_TRUE(m.rewardedReady());
    EXPECT_EQ(engine.store().getInt("Coins", 0), 0) << "the interstitial video pays nothing";
}

TEST_F(Coordinator, TwoShowsInARowShowOnceAndStartTheNextLoad) {
    AdsManager& m = makeCoordinator();
    auto ad = banners->answerInterstitial();
    frame();
    m.ShowInterstitialAd();
    EXPECT_TRUE(logged->contains("Showing interstitial ad."));
    EXPECT_EQ(ad->shows(), 1);
    EXPECT_TRUE(ad->destroyed()) << "released at once after its show";
    EXPECT_EQ(m.interstitial, nullptr);
    // Showing uses up the advert and asks for another straight away. That one is still unanswered,
    // so the second show finds nothing ready and the first advert is not shown twice.
    EXPECT_EQ(banners->pendingInterstitials(), 1u) << "the next one is on its way";
    m.ShowInterstitialAd();
    EXPECT_EQ(lastLog(), "Interstitial ad is not ready yet.");
    EXPECT_EQ(ad->shows(), 1);
}

TEST_F(Coordinator, OneFailedLoadEndsInterstitialsForTheRun) {
    AdsManager& m = makeCoordinator();
    banners->failInterstitial(ads::AdError{3, "No fill."});
    frame();
    EXPECT_TRUE(logged->contains("interstitial ad failed to load an ad with error : code 3: No fill."));
    // A new load is started by a successful show, and after a failure there is nothing to show.
    // Asking again therefore only repeats the log line.
    for (int i = 0; i < 3; ++i) {
        m.ShowInterstitialAd();
        EXPECT_EQ(lastLog(), "Interstitial ad is not ready yet.");
    }
    EXPECT_EQ(banners->pendingInterstitials(), 0u) << "no retry";
    EXPECT_EQ(journal->starting("interstitial.load").size(), 1u);
    EXPECT_TRUE(journal->starting("video.load").empty()) << "no video load after a failure";
}

TEST_F(Coordinator, AnEmptyAnswerCountsAsAFailedLoad) {
    AdsManager& m = makeCoordinator();
    // Neither an advert nor an error: it is logged like a failure, with nothing after the colon.
    banners->failInterstitial(std::nullopt);
    frame();
    EXPECT_EQ(lastLog(), "interstitial ad failed to load an ad with error : ");
    EXPECT_EQ(m.interstitial, nullptr);
}

TEST_F(Coordinator, ShowAnyInterstitialPrefersTheInterstitial) {
    AdsManager& m = makeCoordinator();
    auto ad = banners->answerInterstitial();
    frame();
    journal->clear();
    m.ShowAnyInterstitial();
    EXPECT_EQ(ad->shows(), 1);
    EXPECT_TRUE(journal->starting("video.show").empty());
}

TEST_F(Coordinator, ShowAnyInterstitialFallsBackToTheVideo) {
    AdsManager& m = makeCoordinator();
    journal->clear();
    m.ShowAnyInterstitial();
    // The video is shown first and its placement loaded again right behind, without waiting for
    // the show to finish.
    EXPECT_EQ(journal->entries(),
              (Entries{"video.show Interstitial_Android", "video.load Interstitial_Android"}));
}

TEST_F(Coordinator, CompletionsForAGoneCoordinatorAreDropped) {
    AdsManager& m = makeCoordinator();
    giveLoadListener();
    engine.destroy(&m.gameObject());
    // Lets the destruction finish before the SDKs answer. The log is cleared after it, so a line
    // found later could only come from a late answer.
    frame();
    ASSERT_EQ(AdsManager::instance, nullptr);
    logged->clear();
    banners->answerInterstitial();
    consent->finishUpdate();
    videos->reportLoaded("Rewarded_Android");
    frame();
    EXPECT_TRUE(logged->lines().empty());
    // A finished consent update normally leads to this call, so its absence shows that the answer
    // was dropped.
    EXPECT_EQ(journal->starting("consent.loadAndShow").size(), 0u);
}

TEST_F(Coordinator, ACompletionDuringASceneLoadArrivesAfterIt) {
    AdsManager& m = makeCoordinator();
    // The answer is given while the scene is being built, in the middle of the load.
    engine.registerScene("Answers", 31, [this](Engine&) { banners->answerInterstitial(); });
    engine.loadScene("Answers");
    frame();  // the load runs at the end of this frame and the answer comes meanwhile
    EXPECT_EQ(m.interstitial, nullptr);
    frame();
    EXPECT_NE(m.interstitial, nullptr);
}

// --- videos -------------------------------------------------------------------------

TEST_F(Coordinator, TheSkippableVideoIsAskedForEvenBeforeAnyLoad) {
    AdsManager& m = makeCoordinator();
    journal->clear();
    // The skippable placement counts as ready from the start, unlike the rewarded one, which waits
    // for its load to be reported.
    m.ShowVideoInterstitial();
    EXPECT_EQ(journal->entries(),
              (Entries{"video.show Interstitial_Android", "video.load Interstitial_Android"}));
    videos->reportShowComplete("Interstitial_Android", ads::ShowCompletionState::Completed);
    frame();
    EXPECT_EQ(engine.store().getInt("Coins", 0), 0) << "the skippable video pays nothing";
}

struct RewardCase {
    const char* name;
    ads::ShowCompletionState state;
    std::int32_t coins;
    // Whether the placement is loaded again after the show.
    bool reloads;
};

class RewardedVideo : public AdsFixture, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardedVideo, PaysAndReloadsOnlyWhenWatchedToTheEnd) {
    AdsManager& m = makeCoordinator();
    // Asked before the placement has loaded, so no show reaches the network.
    m.ShowRewardedVideo();
    EXPECT_TRUE(journal->starting("video.show").empty()) << "not before its placement loaded";
    giveLoadListener();
    videos->reportLoaded("Rewarded_Android");
    frame();
    m.ShowRewardedVideo();
    EXPECT_EQ(journal->starting("video.show"), (Entries{"video.show Rewarded_Android"}));
    // Cleared so that the load counted below can only be the one that follows the completion.
    journal->clear();
    std::thread sdk([&] { videos->reportShowComplete("Rewarded_Android", GetParam().state); });
    sdk.join();
    EXPECT_EQ(engine.store().getInt("Coins", 0), 0) << "nothing paid off the main thread";
    frame();
    EXPECT_EQ(engine.store().getInt("Coins", 0), GetParam().coins);
    EXPECT_EQ(journal->count("video.load Rewarded_Android"), GetParam().reloads ? 1u : 0u);
    EXPECT_TRUE(m.rewardedReady()) << "the flag is never cleared";
}

// Completed is the one state that pays, 100 for the fixture's reward name of Coins, and the one
// that loads again.
const RewardCase kRewards[] = {
    {"Completed", ads::ShowCompletionState::Completed, 100, true},
    {"Skipped", ads::ShowCompletionState::Skipped, 0, false},
    {"Indeterminate", ads::ShowCompletionState::Indeterminate, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Ads, RewardedVideo, ::testing::ValuesIn(kRewards),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Coordinator, RewardsByNameAndSaturateTheBalance) {
    struct Case {
        const char* reward;
        std::int32_t before, after;
    };
    // Coins adds 100, so 250 becomes 350, and BigCoins adds 500. Starting 10 below the 32-bit
    // maximum, adding 100 would overflow, so the balance stops at the maximum. Gems is not a known
    // reward and leaves 40 as it was.
    const Case cases[] = {
        {"Coins", 250, 350},
        {"BigCoins", 0, 500},
        {"Coins", std::numeric_limits<std::int32_t>::max() - 10,
         std::numeric_limits<std::int32_t>::max()},
        {"Gems", 40, 40},
    };
    AdsManager& m = makeCoordinator();
    giveLoadListener();
    videos->reportLoaded("Rewarded_Android");
    frame();
    for (const Case& c : cases) {
        m.rewarded_string = c.reward;
        engine.store().setInt("Coins", c.before);
        // One reported load serves all four rounds, because the ready flag stays set after a show.
        m.ShowRewardedVideo();
        videos->reportShowComplete("Rewarded_Android", ads::ShowCompletionState::Completed);
        frame();
        EXPECT_EQ(engine.store().getInt("Coins", 0), c.after) << c.reward << " from " << c.before;
    }
    EXPECT_TRUE(logged->contains("no reward is named \"Gems\""));
}

TEST_F(Coordinator, APlacementLoadSetsOnlyItsOwnFlagRewardedFirst) {
    // With both placements sharing a name, a load matches either one. The rewarded flag can only
    // be set here if that name is compared first.
    AdsManager& m = makeCoordinator([](AdsManager& a) { a.videoPlacement = a.rewardedPlacement; });
    giveLoadListener();
    videos->reportLoaded("Rewarded_Android");
    videos->reportLoaded("Other");
    frame();
    EXPECT_TRUE(m.rewardedReady());
    EXPECT_TRUE(m.videoReady()) << "starts true and stays true";
}

// --- consent --------------------------------------------------------------------------

TEST_F(Coordinator, TheFormIsShownAgainWhileConsentIsStillRequired) {
    consent->setStatus(ads::ConsentStatus::Required);
    AdsManager& m = makeCoordinator();
    // Each answer takes a frame to reach the coordinator, and only then is the next consent step
    // asked for.
    auto settle = [&] { frame(); };
    ASSERT_TRUE(consent->finishUpdate());
    settle();
    ASSERT_TRUE(consent->finishLoadAndShow());
    settle();
    // Both rounds close the form with consent still required, which makes the coordinator load a
    // form and show it again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(consent->finishFormLoad()) << "round " << round;
        settle();
        EXPECT_NE(m.consentForm(), nullptr);
        ASSERT_TRUE(consent->closeForm(ads::ConsentStatus::Required));
        settle();
    }
    // The third form is shown as well, since consent is still required when it loads. It closes
    // with consent obtained, so the fourth form is loaded but not shown: four loads, three shows.
    ASSERT_TRUE(consent->finishFormLoad());
    settle();
    ASSERT_TRUE(consent->closeForm(ads::ConsentStatus::Obtained));
    settle();
    ASSERT_TRUE(consent->finishFormLoad()) << "a fresh form after every close";
    settle();
    EXPECT_EQ(journal->count("consent.form.show"), 3u) << "not shown once consent is obtained";
    EXPECT_FALSE(consent->finishFormLoad()) << "and the loop has ended";
}

struct ConsentFailure {
    const char* name;
    int failingStep;  // 0 update, 1 load-and-show, 2 form load, 3 form show
};

class ConsentFlow : public AdsFixture, public ::testing::WithParamInterface<ConsentFailure> {};

TEST_P(ConsentFlow, AFailingStepIsLoggedAndEndsTheFlow) {
    consent->setStatus(ads::ConsentStatus::Required);
    makeCoordinator();
    const ads::FormError err{7, "form failed"};
    const int failing = GetParam().failingStep;
    // Gives the error to the chosen step and success to the others. With step 2, the update and
    // load-and-show succeed, the form load fails, and the form is never closed.
    auto opt = [&](int step) { return step == failing ? std::optional(err) : std::nullopt; };
    consent->finishUpdate(opt(0));
    frame();
    if (failing > 0) {
        consent->finishLoadAndShow(opt(1));
        frame();
    }
    if (failing > 1) {
        consent->finishFormLoad(opt(2));
        frame();
    }
    if (failing > 2) {
        consent->closeForm(ads::ConsentStatus::Required, opt(3));
        frame();
    }
    EXPECT_TRUE(logged->contains("code 7: form failed"));
    EXPECT_EQ(logged->lines().back().level, LogLevel::Error);
    const std::size_t loads = journal->count("consent.form.load");
    // Steps 0 and 1 fail before any form is loaded. Steps 2 and 3 come after one load, and a
    // failed show does not bring the fresh form that a normal close would.
    EXPECT_EQ(loads, failing < 2 ? 0u : 1u) << "nothing loads after the failure";
}

const ConsentFailure kConsentFailures[] = {
    {"Update", 0}, {"LoadAndShow", 1}, {"FormLoad", 2}, {"FormShow", 3}};
INSTANTIATE_TEST_SUITE_P(Ads, ConsentFlow, ::testing::ValuesIn(kConsentFailures),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Coordinator, NoFormAvailableEndsTheFlowQuietly) {
    // Update and load-and-show both succeed here, so it is the missing form alone that stops the
    // flow.
    consent->setFormAvailable(false);
    makeCoordinator();
    consent->finishUpdate();
    frame();
    consent->finishLoadAndShow();
    frame();
    EXPECT_EQ(journal->count("consent.form.load"), 0u);
}

TEST_F(Coordinator, ResetConsentAsksTheSdkToForget) {
    consent->setStatus(ads::ConsentStatus::Obtained);
    AdsManager& m = makeCoordinator();
    m.ResetConsent();
    // The status was set to obtained above, so unknown shows that the reset reached the SDK.
    EXPECT_EQ(consent->consentStatus(), ads::ConsentStatus::Unknown);
    EXPECT_EQ(journal->count("consent.reset"), 1u);
}

}  // namespace
}  // namespace tq
