/*
 * Runs the built-in house adverts, which stand in for the banner, interstitial, video and consent
 * SDKs, against a real engine and AdsManager. A test installs HouseAds with chosen delays, creates
 * the coordinator, asks for an advert and steps a fixed number of frames until the card should
 * have appeared or gone. Answers come from a worker thread but are timed by engine frames, so the
 * frame counts follow from the delays. Cards are closed through the same button lookup that
 * reports a covered button.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/ads/house_ads.h"
#include "platform/ads/video_sample_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/naming.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "services/ads_manager.h"

namespace tq {
namespace {

// At this step a delay of 0.5 s is 30 frames and 0.1 s is 6; the waits below add a frame or two
// for the answer to be taken.
constexpr double kDt = 1.0 / 60;

struct House : ::testing::Test {
    Engine engine;
    std::shared_ptr<ads::HouseAds> house;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    // The process id and test name keep test processes running side by side out of each other's
    // files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("tq-house-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());

    House() { engine.log().addSink(logged); }
    ~House() override { std::filesystem::remove_all(dir); }

    // Puts the house adverts into the engine and registers two scenes: an empty one, and one whose
    // Play button is stretched over its canvas, so that a card has something to cover. The tests
    // call it before coordinator().
    void install(ads::HouseAdSettings s = {}) {
        house = ads::HouseAds::install(engine, std::move(s));
        engine.registerScene("Empty", 1, [](Engine&) {});
        engine.registerScene("Buttons", 2, [](Engine& e) {
            GameObject& c = e.createObject("Canvas");
            c.addComponent<ui::Canvas>();
            GameObject& b = e.createObject("Play", &c.transform());
            b.addComponent<ui::RectTransform>().stretch();
            b.addComponent<ui::Button>();
        });
    }
    // Fills in the ids while the batch is still open, so the manager has them when the batch ends.
    // The engine owns the object; the reference is only borrowed.
    AdsManager& coordinator() {
        Engine::Batch batch(engine);
        auto& m = engine.createObject("AdsManager").addComponent<AdsManager>();
        m.interstitialId = "house/interstitial";
        m.videoGameId = "house-game";
        m.videoPlacement = "Interstitial_Android";
        m.rewardedPlacement = "Rewarded_Android";
        return m;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    // Looks the button up the way a player would reach it, so a covered one is refused and the
    // reason printed. A failed ASSERT leaves only this helper, not the test that called it.
    void click(const char* op) {
        ui::ButtonLookup b = ui::findButtonToClick(engine, op);
        ASSERT_NE(b.button, nullptr) << b.why;
        b.button->click();
    }
};

TEST_F(House, BannersSitAtTheirCornersOnceShown) {
    install();
    AdsManager& m = coordinator();
    // Longer than the 31 frames a default interstitial load takes, so a banner missing after this
    // is not simply late.
    frames(40);
    auto& ui = ui::UiSystem::of(engine);
    EXPECT_EQ(engine.find("HouseBannerSmall"), nullptr) << "hidden until asked for";
    m.ShowSmallBanner();
    m.ShowLargeBanner();
    frames(1);
    auto small = ui.screenRect(*engine.find("HouseBannerSmall"));
    auto large = ui.screenRect(*engine.find("HouseBannerLarge"));
    ASSERT_TRUE(small && large);
    // Both end at the right edge of a 1280x720 screen: 960 + 320 and 980 + 300 are 1280. The small
    // one starts at y = 0 and the large one ends at 470 + 250 = 720.
    EXPECT_EQ(small->min, Vec2(960.f, 0.f));
    EXPECT_EQ(small->size, Vec2(320.f, 50.f));
    EXPECT_EQ(large->min, Vec2(980.f, 470.f));
    EXPECT_EQ(large->size, Vec2(300.f, 250.f));
    m.HideLargeBanner();
    frames(1);
    EXPECT_EQ(engine.find("HouseBannerLarge"), nullptr);
    engine.loadScene("Empty");
    frames(1);
    EXPECT_NE(engine.find("HouseBannerSmall"), nullptr) << "banners stay across loads";
}

TEST_F(House, AnInterstitialCardOutlivesItsHandleAndASceneLoadUntilClosed) {
    ads::HouseAdSettings s;
    s.loadDelay = 0.5;
    s.showDelay = 0.1;
    s.closeDelay = 0.1;
    install(s);
    engine.loadSceneNow("Buttons");
    AdsManager& m = coordinator();
    // 30 frames for the half-second load and one more for the main thread to take the answer.
    frames(31);
    ASSERT_NE(m.interstitial, nullptr) << "loaded 0.5 s after the request";
    m.ShowInterstitialAd();
    EXPECT_EQ(m.interstitial, nullptr) << "released at once";
    // The load is asked for while the card is still waiting out its show delay, so the card has to
    // come up across the change of scene.
    engine.loadScene("Buttons");
    frames(8);
    EXPECT_EQ(house->topCard(), "interstitial");
    EXPECT_TRUE(engine.input().blocked());
    // Pressed while the card blocks input, so the game's own query for the key must stay false.
    engine.input().press("Escape");
    frames(1);
    EXPECT_FALSE(engine.input().buttonDown("Escape")) << "keys do not reach the game";
    ui::ButtonLookup play = ui::findButtonToClick(engine, "Play");
    EXPECT_EQ(play.button, nullptr);
    EXPECT_NE(play.why.find("covered by \"HouseAdCard\""), std::string::npos) << play.why;
    // A finger anywhere lands on the card.
    auto& ui = ui::UiSystem::of(engine);
    // Play is stretched under this point too, so hitting Shade shows the card lies above the
    // game's canvas.
    EXPECT_EQ(ui.hitTest({100.f, 100.f})->name(), "Shade");
    click("CloseAd");
    // Six frames of closing delay and one to spare.
    frames(7);
    EXPECT_EQ(house->topCard(), "");
    EXPECT_FALSE(engine.input().blocked());
    EXPECT_NE(ui::findButtonToClick(engine, "Play").button, nullptr);
}

TEST_F(House, NoFillEndsInterstitialsAsOneFailedLoad) {
    ads::HouseAdSettings s;
    s.fill = false;
    install(s);
    AdsManager& m = coordinator();
    frames(40);
    EXPECT_TRUE(logged->contains("interstitial ad failed to load an ad with error : code 3: No fill."));
    // Tries the other source too, so an empty screen afterwards means that neither the
    // interstitial nor the video had anything to show.
    m.ShowAnyInterstitial();
    frames(20);
    EXPECT_EQ(house->topCard(), "") << "no video either: nothing filled";
}

TEST_F(House, NoFillShowsNoBanners) {
    ads::HouseAdSettings s;
    s.fill = false;
    install(s);
    AdsManager& m = coordinator();
    frames(40);
    m.ShowSmallBanner();
    m.ShowLargeBanner();
    frames(40);
    EXPECT_EQ(engine.find("HouseBannerSmall"), nullptr);
    EXPECT_EQ(engine.find("HouseBannerLarge"), nullptr);
    // Two banners were asked for and 80 frames have passed, yet one line is expected; a retry that
    // logged again would fail here.
    EXPECT_EQ(logged->count("banner ad failed to load: code 3: No fill."), 1u);
}

TEST_F(House, ASeededRunAnswersInTheSameFrameEveryTime) {
    // Builds a fresh engine for each run and returns the frame in which the loaded interstitial
    // first appears, or 0 if 100 frames go by without one. The result of install() is dropped, so
    // the adverts must live on without the caller holding them.
    auto loadFrame = [] {
        Engine e;
        ads::HouseAds::install(e, {});
        AdsManager* m = nullptr;
        {
            Engine::Batch batch(e);
            m = &e.createObject("AdsManager").addComponent<AdsManager>();
            m->interstitialId = "x";
        }
        for (int i = 0; i < 100; ++i) {
            e.step(kDt);
            if (m->interstitial) return e.time().frameCount;
        }
        return std::uint64_t{0};
    };
    const auto first = loadFrame();
    // At 60 steps a second the default half-second load falls due in frame 30.
    EXPECT_EQ(first, 31u) << "answered on the worker in frame 30, taken at the start of 31";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loadFrame(), first);
}

TEST_F(House, TheConsentFormShowsWhileRequiredAndTheChoiceIsKept) {
    // Made here because the fixture only names the directory, and the consent file is to be
    // written inside it.
    std::filesystem::create_directories(dir);
    ads::HouseAdSettings s;
    s.consentRequired = true;
    s.consentFile = dir / "consent.txt";
    install(s);
    coordinator();
    frames(70);
    ASSERT_EQ(house->topCard(), "consent");
    click("AcceptConsent");
    // The form came up within 70 frames the first time, so 80 without one show that it is not
    // asked for again.
    frames(80);
    EXPECT_EQ(house->topCard(), "") << "consent obtained: the loop ends";
    EXPECT_EQ(engine.service<ads::ConsentSdk>()->consentStatus(), ads::ConsentStatus::Obtained);
    EXPECT_TRUE(std::filesystem::exists(s.consentFile));

    // The next run remembers; a reset forgets.
    Engine next;
    // The same settings, with consent still required, so only the file left by the first run can
    // keep the form away.
    auto h2 = ads::HouseAds::install(next, s);
    {
        Engine::Batch batch(next);
        next.createObject("AdsManager").addComponent<AdsManager>();
    }
    for (int i = 0; i < 120; ++i) next.step(kDt);
    EXPECT_EQ(h2->topCard(), "");
    AdsManager::instance->ResetConsent();
    // Both engines were given this one file, so its absence is the sign that the choice was
    // forgotten.
    EXPECT_FALSE(std::filesystem::exists(s.consentFile));
}

// Records what the video network reports. The calls arrive on the SDK's thread while the test
// reads from the main one, hence the atomics. The failure calls are ignored; a failed load shows
// as loaded staying at 0.
struct VideoEnds : ads::VideoInitializationListener, ads::VideoLoadListener, ads::VideoShowListener {
    std::atomic<int> loaded{0}, started{0};
    // Stays -1 until a show completes, so it cannot be mistaken for a real completion state.
    std::atomic<int> last{-1};
    // Starts true and is cleared by the first noted call that arrives on the thread that built the
    // listener.
    std::atomic<bool> offMain{true};
    std::thread::id main = std::this_thread::get_id();
    void note() {
        if (std::this_thread::get_id() == main) offMain = false;
    }
    void onInitializationComplete() override { note(); }
    void onInitializationFailed(ads::VideoInitError, const std::string&) override {}
    void onAdLoaded(const std::string&) override {
        note();
        ++loaded;
    }
    void onFailedToLoad(const std::string&, ads::VideoLoadError, const std::string&) override {}
    void onShowFailure(const std::string&, ads::VideoShowError, const std::string&) override {}
    void onShowStart(const std::string&) override { ++started; }
    void onShowClick(const std::string&) override {}
    void onShowComplete(const std::string&, ads::ShowCompletionState s) override {
        note();
        last = static_cast<int>(s);
    }
};

// One way of leaving a video: which placement, when to press which button, and the completion
// state the listener should get.
struct VideoCase {
    const char* name;
    const char* placement;
    double closeAt;  // seconds after the card shows; < 0 lets it run
    const char* button;
    ads::ShowCompletionState expected;
};

class HouseVideo : public House, public ::testing::WithParamInterface<VideoCase> {};

// Goes through the order the network needs: initialize, load, then show, with frames after each
// for its answer.
TEST_P(HouseVideo, EndsAsThePlayerLeavesIt) {
    ads::HouseAdSettings s;
    // Two seconds are 120 frames, so closing at 0.5 s (30 frames) or 1 s (60) is early, and the
    // 130 frames given to an untouched video run past its end.
    s.videoSeconds = 2.0;
    install(s);
    auto* net = engine.service<ads::VideoNetwork>();
    auto l = std::make_shared<VideoEnds>();
    net->initialize("g", true, l);
    frames(31);
    ASSERT_TRUE(net->isInitialized());
    net->load(GetParam().placement, l);
    frames(31);
    ASSERT_EQ(l->loaded, 1);
    net->show(GetParam().placement, l);
    frames(7);
    ASSERT_EQ(house->topCard(), "video");
    if (GetParam().closeAt >= 0) {
        frames(static_cast<int>(GetParam().closeAt * 60));
        click(GetParam().button);
    } else {
        frames(130);
        // A card that is still up after its video has run out needs its button; one that has
        // closed itself does not.
        if (house->topCard() == "video") click(GetParam().button);
    }
    frames(8);
    EXPECT_EQ(house->topCard(), "");
    // The two rewarded rows press the same button and differ only in when: after 60 frames it is
    // Skipped, after the full length Completed.
    EXPECT_EQ(l->last, static_cast<int>(GetParam().expected));
    EXPECT_TRUE(l->offMain) << "listener calls come on the SDK's thread";
}

const VideoCase kVideos[] = {
    {"SkippedEarly", "Interstitial_Android", 0.5, "SkipVideo", ads::ShowCompletionState::Skipped},
    {"SkippableRunsOut", "Interstitial_Android", -1, "SkipVideo",
     ads::ShowCompletionState::Completed},
    {"RewardedClosedEarly", "Rewarded_Android", 1.0, "CloseVideo",
     ads::ShowCompletionState::Skipped},
    {"RewardedWatched", "Rewarded_Android", -1, "CloseVideo", ads::ShowCompletionState::Completed},
};
INSTANTIATE_TEST_SUITE_P(Ads, HouseVideo, ::testing::ValuesIn(kVideos),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(House, AnUnloadedPlacementFailsToShow) {
    install();
    auto* net = engine.service<ads::VideoNetwork>();
    auto l = std::make_shared<VideoEnds>();
    net->initialize("g", false, l);
    // Gives initialization its 31 frames, so that the missing load is what stops the show.
    frames(31);
    net->show("Interstitial_Android", l);
    frames(10);
    EXPECT_EQ(house->topCard(), "");
    // The listener must not hear of a start either, not just see no card.
    EXPECT_EQ(l->started, 0);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {

TEST_F(House, TheSampleManagersVideoShowsOnceLoadedAndLoadsTheNext) {
    install();
    coordinator();  // starts the video network
    ads::VideoSampleManager* sample = nullptr;
    {
        Engine::Batch batch(engine);
        sample = &engine.createObject("VideoSampleManager").addComponent<ads::VideoSampleManager>();
    }
    sample->ShowNonRewardedVideo();
    EXPECT_EQ(house->topCard(), "") << "nothing before its placement loaded";
    // Initializing and loading take about 31 frames each, 62 in all, so 70 cover both.
    frames(70);
    // Still loaded, so the early request above was not kept and played later.
    ASSERT_TRUE(sample->loaded());
    sample->ShowNonRewardedVideo();
    frames(8);
    EXPECT_EQ(house->topCard(), "video");
    EXPECT_FALSE(sample->loaded()) << "the next one is on its way";
    click("SkipVideo");
    // Covers the closing delay and the next load, which began when this video was shown.
    frames(40);
    EXPECT_EQ(house->topCard(), "");
    EXPECT_TRUE(sample->loaded());
}

}  // namespace
}  // namespace tq
