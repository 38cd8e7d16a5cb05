/*
 * Drives the app-open advert component against a scripted advert network, from the request at
 * start through answer, display and expiry to destruction. make() creates the component and steps
 * one frame, which sends the request; a test then answers or fails it through the network and
 * calls frame() so that the main thread takes the answer. Results are read from the journal shared
 * with the network, the captured log and the advert's show count.
 */
#include <gtest/gtest.h>

#include "platform/ads/scripted_ads.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "services/app_open.h"

namespace tq {
namespace {

struct AppOpen : ::testing::Test {
    std::shared_ptr<ads::Journal> journal = std::make_shared<ads::Journal>();
    std::shared_ptr<ads::ScriptedBannerNetwork> network =
        std::make_shared<ads::ScriptedBannerNetwork>(journal);
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();

    AppOpen() {
        engine.log().addSink(logged);
        engine.provide<ads::BannerNetwork>(network);
        // Pinned so that the advert's age changes through advanceHours() and not with the running
        // time of the test; the one-second margin in the expiry cases depends on it.
        engine.clock().pin(std::chrono::system_clock::time_point(std::chrono::hours(500000)));
    }
    appopenHere& make(bool testMode = false) {
        auto& a = engine.createObject("AppOpen").addComponent<appopenHere>();
        a.adUnitId = "unit/appopen";
        a.isTestMode = testMode;
        engine.step(1.0 / 60);  // started: the request goes out
        return a;
    }
    void frame() { engine.step(1.0 / 60); }
};

TEST_F(AppOpen, RequestsOnceAtStartWithItsKeywordInLandscape) {
    make();
    // The whole list is compared, so a second load entry fails the test just as a wrong unit,
    // orientation or keyword does.
    EXPECT_EQ(journal->starting("appopen.load"),
              (std::vector<std::string>{"appopen.load unit/appopen LandscapeLeft hunting-game"}));
}

TEST_F(AppOpen, TestModeAsksForThePublishedUnit) {
    make(true);
    EXPECT_EQ(network->lastAppOpenUnit(), ads::test_units::kAppOpen);
}

TEST_F(AppOpen, ALoadErrorIsLoggedAndNothingShows) {
    auto& a = make();
    network->failAppOpen(ads::AdError{2, "Network error."});
    frame();
    EXPECT_TRUE(logged->contains("App open ad failed to load with error: Network error."));
    EXPECT_FALSE(a.holdsAd());
    EXPECT_EQ(network->pendingAppOpens(), 0u) << "no retry";
}

TEST_F(AppOpen, AnEmptyAnswerIsLoggedAndNothingShows) {
    auto& a = make();
    network->failAppOpen(std::nullopt);
    frame();
    EXPECT_TRUE(logged->contains("App open ad failed to load."));
    EXPECT_FALSE(a.holdsAd());
}

TEST_F(AppOpen, ALoadedAdvertShowsAtOnceAndItsEventsAreLogged) {
    make();
    auto ad = network->answerAppOpen();
    EXPECT_EQ(ad->shows(), 0) << "nothing happens before the main thread takes the answer";
    frame();
    EXPECT_TRUE(logged->contains("App Open ad loaded. Please background the app and return."));
    EXPECT_EQ(ad->shows(), 1);
    const ads::FullScreenEvents ev = ad->events();
    ev.opened();
    ev.impression();
    ev.clicked();
    ev.paid(ads::AdValue{"EUR", 4200});
    ev.failedToShow(ads::AdError{1, "Already shown."});
    ev.closed();
    frame();
    const std::vector<std::string> expected = {
        "App open ad opened.",
        "App open ad recorded an impression.",
        "App open ad recorded a click.",
        "App open ad received a paid event. (currency: EUR, value: 4200",
        "App open ad failed to show with error: Already shown.",
        "App open ad closed.",
    };
    std::vector<std::string> seen;
    // The match is case-sensitive: the "App Open ad loaded" line has a capital O and stays out,
    // which leaves the event lines in the order they were raised.
    for (const auto& l : logged->lines())
        if (l.text.rfind("App open ad ", 0) == 0) seen.push_back(l.text);
    EXPECT_EQ(seen, expected);
}

TEST_F(AppOpen, ExpiresAtExactlyFourHours) {
    struct Case {
        const char* name;
        double hours;
        bool shows;
    };
    // 4.0 - 1.0 / 3600 hours is 3:59:59, one second short of the limit; at the limit itself the
    // advert already counts as expired.
    const Case cases[] = {{"just before", 4.0 - 1.0 / 3600, true}, {"at four hours", 4.0, false},
                          {"after", 5.0, false}};
    for (const Case& c : cases) {
        auto& a = make();
        auto ad = network->answerAppOpen();
        frame();
        ASSERT_EQ(ad->shows(), 1);
        ad->setShowable(true);  // the network would still show it
        engine.clock().advanceHours(c.hours);
        EXPECT_EQ(a.IsAppOpenAdAvailable(), c.shows) << c.name;
        a.ShowAppOpenAd();
        // Loading accounts for the first show, so a fresh advert reaches 2 and an expired one
        // stays at 1.
        EXPECT_EQ(ad->shows(), c.shows ? 2 : 1) << c.name;
        // Winds the clock back and removes the component, so that the next case starts from the
        // same time with its own component and advert.
        engine.clock().advanceHours(-c.hours);
        engine.destroy(&a.gameObject());
        frame();
    }
}

TEST_F(AppOpen, AShownAdvertIsNotShownAgainWhenTheNetworkSaysNo) {
    auto& a = make();
    auto ad = network->answerAppOpen();
    frame();
    a.ShowAppOpenAd();
    EXPECT_EQ(ad->shows(), 1);
}

TEST_F(AppOpen, AnswersAfterTheComponentIsGoneAreDropped) {
    auto& a = make();
    engine.destroy(&a.gameObject());
    // Lets the destruction take effect while the request is still pending, so that the answer
    // below arrives with no component left to take it.
    frame();
    auto ad = network->answerAppOpen();
    frame();
    EXPECT_EQ(ad->shows(), 0);
    EXPECT_FALSE(logged->contains("App Open ad loaded. Please background the app and return."));
}

TEST_F(AppOpen, AppStateChangesAreLoggedAndForegroundOffersTheAdvert) {
    auto& a = make();
    auto ad = network->answerAppOpen();
    frame();
    // The show after loading leaves the advert refusing another one; without this the return to
    // the foreground would have nothing to offer.
    ad->setShowable(true);
    a.OnAppStateChanged(appopenHere::AppState::Background);
    a.OnAppStateChanged(appopenHere::AppState::Foreground);
    EXPECT_EQ(ad->shows(), 1) << "posted to the main thread, not run at once";
    frame();
    EXPECT_TRUE(logged->contains("App State is Background"));
    EXPECT_TRUE(logged->contains("App State is Foreground"));
    EXPECT_EQ(ad->shows(), 2);
}

}  // namespace
}  // namespace tq
