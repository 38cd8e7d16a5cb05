// The screens' components on small hand-built scenes, headless with a fixed
// frame time and a pinned local clock. No ads coordinator unless a case
// adds one: the screens must run without it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "frontend/daily_rewards.h"
#include "frontend/date_text.h"
#include "frontend/loading_script.h"
#include "frontend/lock_manager_manager.h"
#include "frontend/menu_managr.h"
#include "frontend/text_effect.h"
#include "frontend/weapon_manager_manager.h"
#include "platform/device/url_opener.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "services/ads_manager.h"

namespace tq {
namespace {

constexpr double kDt = 1.0 / 60.0;
using Hours = std::chrono::duration<double, std::ratio<3600>>;

// Base of the fixtures below. A derived fixture's build() makes the objects and wires the
// component's fields by hand; cases that depend on stored values write them before calling it.
struct Screens : ::testing::Test {
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    std::string built;  // the scene a test builds

    // The scenes are registered by name with nothing in them, enough for a test to see which one
    // became active. The clock is pinned so that date differences come out the same on each run.
    Screens() {
        engine.log().addSink(logged);
        for (const char* s : {"Menu", "Weapon", "Level", "Survival", "Hunting"})
            engine.registerScene(s, -1, {});
        engine.clock().pin(std::chrono::system_clock::from_time_t(1'800'000'000));
    }
    // Levels is static and outlives the engine, so it is put back to 0 here; otherwise a level
    // chosen in one test would still be set in the next.
    ~Screens() override { LockManagerManager::Levels = 0; }

    // Steps whole frames until the time is covered, rounding up. The 1e-9 absorbs the error of
    // adding dt repeatedly, which could otherwise add a frame: run(24 * 0.33, 0.33) is meant to be
    // 24 steps, not 25.
    void run(double seconds, double dt = kDt) {
        for (double t = 0; t < seconds - 1e-9; t += dt) engine.step(dt);
    }
    GameObject& object(const char* name, bool active = true) {
        GameObject& o = engine.createObject(name);
        o.setActive(active);
        return o;
    }
    // The local date text of `hoursAgo` before the pinned now.
    std::string dateAgo(double hoursAgo) {
        // A negative hoursAgo gives a date after the pinned now, which is how the cases with a
        // clock set back are made.
        auto t = engine.clock().now() -
                 std::chrono::duration_cast<std::chrono::system_clock::duration>(Hours(hoursAgo));
        return frontend::formatDateText(LocalClock::toLocal(t));
    }
};

// --- daily rewards ----------------------------------------------------------

struct Calendar : Screens {
    // Plain pointers to objects that live in the engine, filled in by build(); a test must call
    // build() before it uses them.
    DailyRewards* rewards = nullptr;
    RewardPanel* popUp = nullptr;
    ui::Text* status = nullptr;
    ui::Text* coins = nullptr;

    void build() {
        Engine::Batch batch(engine);
        GameObject& menuObject = object("Menu");
        auto& menu = menuObject.addComponent<MenuManagr>();
        coins = &object("cointext").addComponent<ui::Text>();
        menu.cointext = coins;
        rewards = &menuObject.addComponent<DailyRewards>();
        // The glows and checkmarks are children of this hidden panel. A glow can thus be switched
        // on itself (activeSelf) and still not be active in the hierarchy until the panel opens,
        // which decides whether a claim pays.
        GameObject& panel = object("DailyRewardPanel", false);
        for (int i = 0; i < 7; ++i) {
            GameObject& g = engine.createObject("glow", &panel.transform());
            g.setActive(false);
            rewards->glow.push_back(&g);
            GameObject& m = engine.createObject("check", &panel.transform());
            m.setActive(false);
            rewards->checkmarks.push_back(&m);
        }
        rewards->DailyRewardPanel = &panel;
        rewards->claimButton = &object("claimButton", false);
        status = &object("bonusStatus").addComponent<ui::Text>();
        rewards->bonusStatus = status;
        rewards->rewardText = &object("rewardText").addComponent<ui::Text>();
        rewards->rewardTitle = &object("rewardTitle").addComponent<ui::Text>();
        popUp = &object("RewardPanel").addComponent<RewardPanel>();
        popUp->Rewardpan = &object("Rewardpan", false);
        popUp->DailyRewards = &panel;
        rewards->rewardPanel = popUp;
    }
    // Reads the object's own switch, which says the same as visibility here because the panel has
    // no parent.
    bool panelShown() { return rewards->DailyRewardPanel->activeSelf(); }
    bool claimShown() { return rewards->claimButton->activeSelf(); }
    int coinsStored() { return engine.store().getInt("Coins"); }
};

// With no keys stored, the first frame writes an old fixed date as the last claim. It lies years
// before the pinned now, so the first reward is due at once.
TEST_F(Calendar, FreshInstallOffersTheFirstClaimAndShowsThePanelASecondLater) {
    build();
    engine.step(kDt);
    EXPECT_EQ(engine.store().getString("DailyBonus"), "3/14/2023 3:50:00 PM");
    EXPECT_EQ(engine.store().getInt("firstbonus"), 1);
    EXPECT_EQ(status->text, "CLAIM REWARD NOW !!! ");
    EXPECT_TRUE(claimShown());
    EXPECT_TRUE(rewards->glow[0]->activeSelf());
    EXPECT_EQ(coins->text, "0");
    // One frame plus 0.9 s is about 0.92 s, still before the panel's one-second delay; another 0.2
    // s makes about 1.12 s, just past it.
    run(0.9);
    EXPECT_FALSE(panelShown());
    run(0.2);
    EXPECT_TRUE(panelShown());

    rewards->ClaimButton();
    EXPECT_EQ(coinsStored(), 100);
    EXPECT_EQ(coins->text, "100");
    EXPECT_EQ(rewards->rewardText->text, "100 COINS");
    EXPECT_EQ(rewards->rewardTitle->text, "YOU HAVE EARNED");
    EXPECT_TRUE(popUp->Rewardpan->activeSelf());
    EXPECT_EQ(status->text, "COME BACK TOMMOROW FOR REWARD");
    EXPECT_FALSE(claimShown());
    EXPECT_EQ(engine.store().getInt("BonusDay"), 1);
    EXPECT_EQ(engine.store().getInt("bonustaken"), 1);
    EXPECT_EQ(engine.store().getString("DailyBonus"),
              frontend::formatDateText(LocalClock::toLocal(engine.clock().now())));
    // The checkmarks are read only after another frame, while the texts, the coins and the stored
    // keys above are expected to be right as soon as ClaimButton returns.
    engine.step(kDt);
    EXPECT_TRUE(rewards->checkmarks[0]->activeSelf());
    EXPECT_FALSE(rewards->checkmarks[1]->activeSelf());
}

// One wait since the last claim, with the exact status text and whether both the claim button and
// the panel are offered.
struct DueCase {
    const char* name;
    double hoursSinceClaim;  // negative: the clock was set back
    const char* status;
    bool offered;
};

class CalendarDue : public Calendar, public ::testing::WithParamInterface<DueCase> {};

// firstbonus is stored as 1 so that the dates below count as an earlier claim and not as a fresh
// install. The 1.2 s run passes the panel's one-second delay, so a panel still hidden means no
// offer.
TEST_P(CalendarDue, AClaimIsDueTwentyFourHoursAfterTheLast) {
    engine.store().setInt("firstbonus", 1);
    engine.store().setString("DailyBonus", dateAgo(GetParam().hoursSinceClaim));
    build();
    run(1.2);
    EXPECT_EQ(status->text, GetParam().status);
    EXPECT_EQ(claimShown(), GetParam().offered);
    EXPECT_EQ(panelShown(), GetParam().offered);
}

// The limit is inclusive: 23 h 59 min is refused and exactly 24 h is offered. At 24 and 30 hours
// the text has no exclamation marks, at 48 it has them and a trailing space. A last claim in the
// future is refused however far ahead it lies, so two days of difference in that direction earn
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Waits, CalendarDue,
    ::testing::Values(DueCase{"justClaimed", 0.0, "COME BACK TOMMOROW FOR REWARD", false},
                      DueCase{"oneMinuteShort", 23.0 + 59.0 / 60.0,
                              "COME BACK TOMMOROW FOR REWARD", false},
                      DueCase{"exactlyADay", 24.0, "CLAIM REWARD NOW", true},
                      DueCase{"thirtyHours", 30.0, "CLAIM REWARD NOW", true},
                      DueCase{"twoDays", 48.0, "CLAIM REWARD NOW !!! ", true},
                      DueCase{"clockSetBack", -5.0, "COME BACK TOMMOROW FOR REWARD", false},
                      DueCase{"clockSetBackTwoDays", -48.0, "COME BACK TOMMOROW FOR REWARD",
                              false}),
    [](const auto& p) { return std::string(p.param.name); });

// BonusDay counts from 0, so 6 is the seventh day, with glow[6] lit and a reward of 7 * 100.
// bonustaken at 6 ticks the first six checkmarks. The claim sets both keys to 0, and the next
// frame clears all seven checkmarks.
TEST_F(Calendar, TheSeventhClaimPays700AndStartsOver) {
    engine.store().setInt("firstbonus", 1);
    engine.store().setString("DailyBonus", dateAgo(25));
    engine.store().setInt("BonusDay", 6);
    engine.store().setInt("bonustaken", 6);
    build();
    run(1.2);
    ASSERT_TRUE(rewards->glow[6]->activeSelf());
    engine.step(kDt);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(rewards->checkmarks[i]->activeSelf());
    rewards->ClaimButton();
    EXPECT_EQ(coinsStored(), 700);
    EXPECT_EQ(engine.store().getInt("BonusDay"), 0);
    EXPECT_EQ(engine.store().getInt("bonustaken"), 0);
    engine.step(kDt);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(rewards->checkmarks[i]->activeSelf());
}

// The amount depends on a glow that is active in the hierarchy. After one frame glow[0] is on but
// its parent panel is not, so no coins are added, yet the day advances and the claim counts as
// made.
TEST_F(Calendar, AClaimWithNoGlowShownPaysNothingButMovesOn) {
    build();
    engine.step(kDt);  // panel still hidden: the glow is not active in the hierarchy
    rewards->ClaimButton();
    EXPECT_EQ(coinsStored(), 0);
    EXPECT_EQ(engine.store().getInt("BonusDay"), 1);
    EXPECT_EQ(status->text, "COME BACK TOMMOROW FOR REWARD");
}

// 170 hours away still moves the calendar by one day, from 2 to 3, with no day skipped and no
// reset. The balance starts 47 below INT32_MAX, so adding the third day's 300 would overflow an
// int if the sum were not capped.
TEST_F(Calendar, AWeekAwayOffersOneClaimForTheNextDay) {
    engine.store().setInt("firstbonus", 1);
    engine.store().setString("DailyBonus", dateAgo(24 * 7 + 2));
    engine.store().setInt("BonusDay", 2);
    engine.store().setInt("bonustaken", 2);
    engine.store().setInt("Coins", 2147483600);
    build();
    run(1.2);
    rewards->ClaimButton();
    EXPECT_EQ(coinsStored(), INT32_MAX);  // 300 more saturates
    EXPECT_EQ(engine.store().getInt("BonusDay"), 3);
    // A second full wait shows that the missed days are not offered one after the other: the claim
    // just made starts a new 24 hours.
    run(1.2);
    EXPECT_FALSE(claimShown());
    EXPECT_EQ(status->text, "COME BACK TOMMOROW FOR REWARD");
}

// The text has neither the order nor the separators of the stored date format. "before" is put in
// the label after build, so finding it unchanged shows that the check stopped before it set a
// status. The run lasts 72 frames and the log holds one line, so the failure is not reported again
// each frame.
TEST_F(Calendar, AnUnreadableDateEndsTheCheckWithOneLogLine) {
    engine.store().setInt("firstbonus", 1);
    engine.store().setString("DailyBonus", "14.03.2023 15:50\n");
    engine.store().setInt("BonusDay", 3);
    build();
    status->text = "before";
    run(1.2);
    EXPECT_EQ(status->text, "before");
    EXPECT_FALSE(claimShown());
    EXPECT_FALSE(panelShown());
    for (const auto& g : rewards->glow) EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(logged->count("\"DailyBonus\" holds"), 1u);
}

// --- loading and the privacy notice ----------------------------------------

struct Loading : Screens {
    // LoadingScript and outcheck share the anouncement object: the first shows it and waits, the
    // second hides it when the player accepts.
    LoadingScript* loading = nullptr;
    outcheck* notice = nullptr;
    ui::Text* percent = nullptr;
    void build() {
        Engine::Batch batch(engine);
        loading = &object("Loading").addComponent<LoadingScript>();
        loading->LoadingMenu = &object("LoadingMenu");
        percent = &object("loadingPercent").addComponent<ui::Text>();
        loading->loadingPercent = percent;
        loading->Spinner = &object("Spinner");
        loading->anouncement = &object("anouncement", false);
        loading->Scene = "Menu";
        notice = &object("Buttons").addComponent<outcheck>();
        notice->policyanouncement = loading->anouncement;
        notice->policyUrl = "https://example.org/privacy";
    }
};

// While the notice is up timeScale is 0, so two seconds of frames leave the percentage at 0. After
// accept() the bar needs 8 s, 12.5 points a second, and the text drops the fraction: 12.5 shows as
// "12%". The checks at 7.9 s and 8.05 s enclose the moment the scene changes.
TEST_F(Loading, TheNoticeHoldsLoadingUntilAcceptedThenEightSecondsToTheMenu) {
    build();
    run(2.0);
    EXPECT_TRUE(loading->anouncement->activeSelf());
    EXPECT_EQ(percent->text, "0%");
    EXPECT_EQ(engine.time().timeScale, 0.0);
    notice->accept();
    EXPECT_EQ(engine.store().getInt("policy"), 1);
    EXPECT_FALSE(loading->anouncement->activeSelf());
    run(1.0);
    EXPECT_EQ(percent->text, "12%");
    run(6.9);
    EXPECT_EQ(engine.activeScene().name, "");
    // 7.9 s at 50 degrees a second: 395, once round and 35 more.
    EXPECT_NEAR(loading->Spinner->transform().eulerAngles().z, 35.0, 1.0);
    run(0.15);
    EXPECT_EQ(engine.activeScene().name, "Menu");
}

TEST_F(Loading, ThePercentageIsNotCappedAfterALongFrame) {
    engine.store().setInt("policy", 1);
    build();
    // The text outlives the load the last frame asks for: kept alive, it
    // must stand at the root, or its canvas takes it along.
    percent->gameObject().transform().setParent(nullptr);
    engine.dontDestroyOnLoad(percent->gameObject());
    // 24 frames of 0.33 s are 7.92 s, at 12.5 points a second 99.0. The 25th frame reaches 8.25 s,
    // or 103.125, and is shown as "103%" in the same frame that asks for the scene.
    run(24 * 0.33, 0.33);  // 99.0
    EXPECT_EQ(percent->text, "99%");
    engine.step(0.33);
    EXPECT_EQ(percent->text, "103%");
    EXPECT_EQ(engine.activeScene().name, "Menu");
}

// The value 2 is neither absent nor the 1 that accept() stores. The notice must stay hidden and
// the game time must not be stopped, or the player would be held with nothing to press.
TEST_F(Loading, AnUnknownPolicyValueLeavesNoticeAndTime) {
    engine.store().setInt("policy", 2);
    build();
    engine.step(kDt);
    EXPECT_FALSE(loading->anouncement->activeSelf());
    EXPECT_EQ(engine.time().timeScale, 1.0);
}

// The recording opener is provided before the scene is built and keeps the address instead of
// opening a browser.
TEST_F(Loading, ThePolicyPageGoesThroughTheUrlOpener) {
    auto opener = std::make_shared<device::RecordingUrlOpener>(&engine.log());
    engine.provide<device::UrlOpener>(opener);
    build();
    engine.step(kDt);
    notice->policy();
    ASSERT_EQ(opener->opened().size(), 1u);
    EXPECT_EQ(opener->opened()[0], "https://example.org/privacy");
}

// --- type-writer --------------------------------------------------------------

struct Typing : Screens {
    // The label and its effect sit on the same object. Once build() returns the label reads empty
    // and the effect types the text back in.
    ui::Text* text = nullptr;
    TextEffect* effect = nullptr;
    // The text is set before the effect is added, since the effect takes the label's content as
    // the story to type.
    void build(const std::string& s, float delay) {
        Engine::Batch batch(engine);
        GameObject& o = object("Tip");
        text = &o.addComponent<ui::Text>();
        text->text = s;
        effect = &o.addComponent<TextEffect>();
        effect->Delay = delay;
    }
};

// The delay of 1 s passes before the first character. The remaining 1.25 s, spread over ten
// characters, is 0.125 s each.
TEST_F(Typing, TenCharactersWithDelayOneEndAfterTwoAndAQuarterSeconds) {
    // A frame time that divides the pace exactly, so no wait rounds up.
    constexpr double dt = TextEffect::kPace / 4;
    build("0123456789", 1.f);  // enabled at once: the change happens at game time 0
    EXPECT_EQ(text->text, "");
    double firstShown = -1, ended = -1;
    // The limit of 200 frames keeps a stuck effect from hanging the test: ended then stays at -1
    // and the comparison below fails. The end is looked for only after a first character, so a
    // typing() that is false during the delay can't be mistaken for it.
    for (int f = 0; f < 200 && ended < 0; ++f) {
        engine.step(dt);
        if (firstShown < 0 && !text->text.empty()) firstShown = engine.time().time;
        if (firstShown >= 0 && !effect->typing()) ended = engine.time().time;
    }
    EXPECT_DOUBLE_EQ(firstShown, 1.0);
    EXPECT_DOUBLE_EQ(ended, 2.25);
    EXPECT_EQ(text->text, "0123456789");
}

// CallNow takes what the label shows at that moment as its new story, so the characters not typed
// yet are lost. The two ASSERTs make sure the interruption falls in the middle; with nothing or
// everything typed the test would prove little.
TEST_F(Typing, CallNowRetypesThePartTypedSoFar) {
    build("abcdefghij", 0.f);
    run(0.40);  // a few characters in
    const std::string part = text->text;
    ASSERT_GT(part.size(), 1u);
    ASSERT_LT(part.size(), 10u);
    effect->CallNow();
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(effect->story(), part);
    run(2.0);
    EXPECT_EQ(text->text, part);
}

// The string holds 8 characters in 15 bytes, with lengths of 1, 2, 3 and 4 bytes all present, so
// typing by bytes would show broken text on the way.
TEST_F(Typing, MultiByteCharactersAreNeverSplit) {
    const std::string s = "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xf0\x9f\xa6\x8c!";  // été — 🦌!
    build(s, 0.f);
    std::size_t steps = 0;
    std::string last;
    for (int f = 0; f < 120; ++f) {
        engine.step(kDt);
        // Only changes of the text are counted, since several frames pass between two characters.
        if (text->text != last) {
            ++steps;
            last = text->text;
            // Every prefix shown ends on a character boundary.
            ASSERT_EQ(s.compare(0, last.size(), last), 0);
            // The byte after the prefix must not be a UTF-8 continuation byte, which has the form
            // 10xxxxxx. After the whole first character comes 't' (0x74), masked to 0x40, which
            // passes; a cut after one byte would meet 0xA9, masked to 0x80, and fail.
            ASSERT_TRUE(last.size() == s.size() ||
                        (static_cast<unsigned char>(s[last.size()]) & 0xC0) != 0x80);
        }
    }
    EXPECT_EQ(text->text, s);
    // One change for each character; a larger count would mean split characters, a smaller one
    // several typed in a single frame.
    EXPECT_EQ(steps, 8u);  // é t é ␠ — ␠ 🦌 !
}

// --- weapon shop -------------------------------------------------------------

struct Shop : Screens {
    WeaponManagerManager* shop = nullptr;
    // Locks and buy buttons start visible and the pop-ups hidden, so a test sees what the shop
    // itself has switched.
    void build() {
        Engine::Batch batch(engine);
        shop = &object("WeaponManager").addComponent<WeaponManagerManager>();
        shop->menucoin = &object("menucoin").addComponent<ui::Text>();
        shop->lockmp5 = &object("lockmp5");
        shop->buyMp5 = &object("buyMp5");
        shop->lockShotgun = &object("lockShotgun");
        shop->BuyShotgun = &object("BuyShotgun");
        shop->purchaseimage = &object("purchaseimage", false);
        shop->nocoinimage = &object("nocoinimage", false);
        shop->LoadingPanel = &object("LoadingPanel", false);
        shop->WeaponPanel = &object("WeaponPanel");
    }
    int coins() { return engine.store().getInt("Coins"); }
};

// One balance tried against the MP5's price of 2000. refused selects which of the two pop-ups must
// appear.
struct BuyCase {
    const char* name;
    int balance;
    int mp5After;  // "lockmp5"
    int coinsAfter;
    bool refused;
};

class ShopBuy : public Shop, public ::testing::WithParamInterface<BuyCase> {};

// A purchase is flushed to the store exactly once, a refusal not at all. The static_cast relies on
// the engine's default store being a MemoryStore, as no other store is set here. Both pop-ups must
// be gone after 1.6 s.
TEST_P(ShopBuy, TheStoredBalanceDecides) {
    engine.store().setInt("Coins", GetParam().balance);
    build();
    engine.step(kDt);
    shop->Buymp5Gun();
    EXPECT_EQ(engine.store().getInt("lockmp5"), GetParam().mp5After);
    EXPECT_EQ(coins(), GetParam().coinsAfter);
    EXPECT_EQ(shop->nocoinimage->activeSelf(), GetParam().refused);
    EXPECT_EQ(shop->purchaseimage->activeSelf(), !GetParam().refused);
    EXPECT_EQ(shop->lockmp5->activeSelf(), GetParam().refused);
    EXPECT_EQ(static_cast<MemoryStore&>(engine.store()).flushCount(), GetParam().refused ? 0 : 1);
    run(1.6);
    EXPECT_FALSE(shop->nocoinimage->activeSelf());
    EXPECT_FALSE(shop->purchaseimage->activeSelf());
}

// The price itself is enough, leaving 0; one coin less is refused and the balance stays untouched.
INSTANTIATE_TEST_SUITE_P(Balances, ShopBuy,
                         ::testing::Values(BuyCase{"exactlyThePrice", 2000, 1, 0, false},
                                           BuyCase{"oneShort", 1999, 0, 1999, true},
                                           BuyCase{"plenty", 9000, 1, 7000, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Both buys fall in the same frame, so the second must start from what the first left: 5000 - 2000
// - 2500 = 500. The label follows on the next frame.
TEST_F(Shop, TwoBuysSubtractBothPricesAndShowTheBalanceEveryFrame) {
    engine.store().setInt("Coins", 5000);
    build();
    engine.step(kDt);
    EXPECT_EQ(shop->menucoin->text, "5000");
    shop->Buymp5Gun();
    shop->BuyShotGun();
    EXPECT_EQ(coins(), 500);
    engine.step(kDt);
    EXPECT_EQ(shop->menucoin->text, "500");
}

// The stored balance decides whether a buy goes through, but the new balance is worked out from
// the copy the shop took in its last frame. The copy is 3000, so the 10000 in the store becomes
// 3000 - 2000 = 1000. No frame runs between the buys, so the second has 2500 in the store, enough
// for the price, while 1000 - 2500 is raised to 0.
TEST_F(Shop, AStaleCopyOverwritesTheBalanceButNeverBelowZero) {
    engine.store().setInt("Coins", 3000);
    build();
    engine.step(kDt);
    engine.store().setInt("Coins", 10000);  // changed behind the shop's back
    shop->Buymp5Gun();
    EXPECT_EQ(coins(), 1000);  // the copy minus the price
    engine.store().setInt("Coins", 2500);
    shop->BuyShotGun();  // copy 1000 - 2500 would go negative
    EXPECT_EQ(coins(), 0);
}

// Only the value 1 counts as bought. The 2 stored for the shotgun leaves its lock and its buy
// button in place.
TEST_F(Shop, BoughtWeaponsShowNeitherLockNorBuyButton) {
    engine.store().setInt("lockmp5", 1);
    engine.store().setInt("lockShotgun", 2);
    build();
    engine.step(kDt);
    EXPECT_FALSE(shop->lockmp5->activeSelf());
    EXPECT_FALSE(shop->buyMp5->activeSelf());
    EXPECT_TRUE(shop->lockShotgun->activeSelf());
    EXPECT_TRUE(shop->BuyShotgun->activeSelf());
}

// This batch is on the heap so that it can be ended by hand before build() opens its own; the ads
// object is then complete when the shop is made.
TEST_F(Shop, AChoiceWritesItsPositionAndLoadsTheLevelScreenAfterFourSeconds) {
    Engine::Batch* batch = new Engine::Batch(engine);
    engine.createObject("AdsManager").addComponent<AdsManager>();
    delete batch;
    build();
    engine.step(kDt);
    // SetWeapon7 stands for position 8: the number written is one higher than the one in the
    // method's name. The same press also asks for one interstitial and shows the small banner.
    shop->SetWeapon7();
    EXPECT_EQ(engine.store().getInt("WeaponNo"), 8);
    EXPECT_EQ(shop->WeaponNo, 8);
    EXPECT_TRUE(shop->LoadingPanel->activeSelf());
    EXPECT_FALSE(shop->WeaponPanel->activeSelf());
    EXPECT_EQ(AdsManager::instance->interstitialRequests(), 1u);
    EXPECT_TRUE(AdsManager::instance->smallBannerVisible());
    run(3.9);
    EXPECT_NE(engine.activeScene().name, "Level");
    run(0.2);
    EXPECT_EQ(engine.activeScene().name, "Level");
}

// --- level screen --------------------------------------------------------------

struct Levels : Screens {
    // The level screen has 24 locks over four pages, six levels to a page.
    LockManagerManager* levels = nullptr;
    void build() {
        Engine::Batch batch(engine);
        levels = &object("LockManager").addComponent<LockManagerManager>();
        levels->Levelscene = "Hunting";
        levels->SrivivalScene = "Survival";
        levels->Loading = &object("Loading", false);
        levels->LevelPanel1 = &object("LevelPanel1");
        levels->LevelPanel2 = &object("LevelPanel2", false);
        levels->LevelPanel3 = &object("LevelPanel3", false);
        levels->LevelPanel4 = &object("LevelPanel4", false);
        for (int i = 0; i < 24; ++i) levels->Lock.push_back(&object("Lock"));
    }
    // Joins the numbers of the visible pages as digits, so that two pages shown at once can't pass
    // for one: page 2 alone gives 2, pages 1 and 3 give 13, none gives 0.
    int shownPage() {
        const Ref<GameObject>* pages[] = {&levels->LevelPanel1, &levels->LevelPanel2,
                                          &levels->LevelPanel3, &levels->LevelPanel4};
        int shown = 0;
        for (int p = 0; p < 4; ++p)
            if ((*pages[p])->activeSelf()) shown = shown * 10 + p + 1;
        return shown;
    }
    // A hidden lock is an unlocked level, so this is the number of levels the screen offers.
    int hiddenLocks() {
        int n = 0;
        for (const auto& l : levels->Lock) n += l->activeSelf() ? 0 : 1;
        return n;
    }
};

// present separates a key that was never stored from a stored 0, which give different results.
struct PageCase {
    const char* name;
    bool present;
    int level;
    int page;         // pages shown, as digits
    int hiddenLocks;
};

class LevelPages : public Levels, public ::testing::WithParamInterface<PageCase> {};

TEST_P(LevelPages, ThePageOfTheHighestUnlockedLevelAndItsLocks) {
    if (GetParam().present) engine.store().setInt("level", GetParam().level);
    build();
    engine.step(kDt);
    EXPECT_EQ(shownPage(), GetParam().page);
    EXPECT_EQ(hiddenLocks(), GetParam().hiddenLocks);
}

// The page changes at 7, 13 and 19. An absent key counts as level 1 and hides one lock, whereas a
// stored 0 or a negative value hides none but still shows page 1. Past 24 the last page stays and
// no more than the 24 locks are touched, even for INT32_MAX.
INSTANTIATE_TEST_SUITE_P(
    Stored, LevelPages,
    ::testing::Values(PageCase{"absent", false, 0, 1, 1}, PageCase{"one", true, 1, 1, 1},
                      PageCase{"six", true, 6, 1, 6}, PageCase{"seven", true, 7, 2, 7},
                      PageCase{"thirteen", true, 13, 3, 13}, PageCase{"nineteen", true, 19, 4, 19},
                      PageCase{"fifty", true, 50, 4, 24}, PageCase{"zero", true, 0, 1, 0},
                      PageCase{"negative", true, -3, 1, 0},
                      PageCase{"intMax", true, INT32_MAX, 4, 24}),
    [](const auto& p) { return std::string(p.param.name); });

// index is the value expected in the static Levels, which is not always the number of the button.
struct ChoiceCase {
    const char* name;
    int button;  // 0: survival
    int index;
    const char* scene;
};

class LevelChoice : public Levels, public ::testing::WithParamInterface<ChoiceCase> {};

// The level buttons are called by method name, so "SetLevel" plus the number must match a name the
// component answers to. The two runs check 3.9 s and 4.1 s, either side of the four-second wait.
TEST_P(LevelChoice, SetsTheIndexShowsLoadingAndLoadsFourSecondsLater) {
    build();
    engine.step(kDt);
    const int n = GetParam().button;
    if (n == 0) levels->Survival();
    else levels->call("SetLevel" + std::to_string(n));
    EXPECT_EQ(LockManagerManager::Levels, GetParam().index);
    EXPECT_TRUE(levels->Loading->activeSelf());
    run(3.9);
    EXPECT_EQ(engine.activeScene().name, "");
    run(0.2);
    EXPECT_EQ(engine.activeScene().name, GetParam().scene);
}

// Buttons 16 and 24 both set index 15, so the index stops there while the buttons go on. Survival
// sets 1 and loads its own scene.
INSTANTIATE_TEST_SUITE_P(Buttons, LevelChoice,
                         ::testing::Values(ChoiceCase{"level1", 1, 1, "Hunting"},
                                           ChoiceCase{"level15", 15, 15, "Hunting"},
                                           ChoiceCase{"level16", 16, 15, "Hunting"},
                                           ChoiceCase{"level24", 24, 15, "Hunting"},
                                           ChoiceCase{"survival", 0, 1, "Survival"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The second press comes 2 s into the first one's wait. At 4.1 s the first wait is over and loads
// the scene, while the second would need until 6 s; the index is already 9, because a press sets
// it at once.
TEST_F(Levels, ASecondPressDuringTheWaitLoadsWithTheLastIndexWhenTheFirstEnds) {
    build();
    engine.step(kDt);
    levels->call("SetLevel3");
    run(2.0);
    levels->call("SetLevel9");
    run(2.1);
    EXPECT_EQ(engine.activeScene().name, "Hunting");
    EXPECT_EQ(LockManagerManager::Levels, 9);
}

// --- menu ----------------------------------------------------------------------

struct Menu : Screens {
    MenuManagr* menu = nullptr;
    // There is no ads or video object in this scene, so the menu's buttons have to work without
    // them.
    void build() {
        Engine::Batch batch(engine);
        menu = &object("Menu").addComponent<MenuManagr>();
        menu->MainMenu = &object("MainMenu");
        menu->Settings = &object("Settings", false);
        menu->Quit = &object("Quit", false);
        menu->Loading = &object("Loading", false);
        menu->Soundon = &object("Soundon").addComponent<ui::Button>();
        menu->SoundOff = &object("SoundOff").addComponent<ui::Button>();
        menu->cointext = &object("cointext").addComponent<ui::Text>();
    }
};

// One stored sound value and which of the two buttons may still be pressed.
struct SoundCase {
    const char* name;
    bool present;
    int sound;
    bool onInteractable, offInteractable;
};

class MenuSound : public Menu, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(MenuSound, TheCurrentSettingsButtonIsGreyed) {
    if (GetParam().present) engine.store().setInt("sound", GetParam().sound);
    build();
    engine.step(kDt);
    EXPECT_EQ(menu->Soundon->interactable, GetParam().onInteractable);
    EXPECT_EQ(menu->SoundOff->interactable, GetParam().offInteractable);
    EXPECT_EQ(menu->cointext->text, "0");
}

// An absent key counts as sound on, so the on button is greyed; 1 greys the off button. A value
// that is neither leaves both usable, so the player can still choose.
INSTANTIATE_TEST_SUITE_P(Stored, MenuSound,
                         ::testing::Values(SoundCase{"absent", false, 0, false, true},
                                           SoundCase{"off", true, 1, true, false},
                                           SoundCase{"outOfRange", true, 2, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each switch happens behind the loading panel and takes four seconds, so the result is looked at
// after 4.1 s. The same menu goes to the quit panel, back, and then on to the weapon screen, which
// shows that one switch leaves nothing behind to block the next.
TEST_F(Menu, PanelsSwitchBehindTheLoadingPanelAndQuitSkipsAMissingVideoManager) {
    build();
    engine.step(kDt);
    menu->QuitGame();
    EXPECT_TRUE(menu->Loading->activeSelf());
    run(4.1);
    EXPECT_TRUE(menu->Quit->activeSelf());
    EXPECT_FALSE(menu->MainMenu->activeSelf());
    menu->QuitNoGame();
    run(4.1);
    EXPECT_FALSE(menu->Quit->activeSelf());
    EXPECT_TRUE(menu->MainMenu->activeSelf());
    menu->playGame();
    run(4.1);
    EXPECT_EQ(engine.activeScene().name, "Weapon");
}

}  // namespace
}  // namespace tq
