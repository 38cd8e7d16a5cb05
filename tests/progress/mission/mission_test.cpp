// The hunt and survival controllers in small scenes: the kit's roster and
// vitals call them, the store records the payout, panels and time scale
// record the state.
#include <gtest/gtest.h>

#include <functional>

#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/player_vitals.h"
#include "platform/ui/text.h"
#include "progress/mission/hunt_mission.h"
#include "progress/keys.h"
#include "progress/mission/survival_mission.h"
#include "services/ads_manager.h"

namespace tq {
namespace {

// At 60 steps a second the 1.5 second completion wait is 90 frames, so the tests step to just
// under or just over that number.
constexpr double kDt = 1.0 / 60.0;

struct Target : NpcAgent {};

// A mission scene reduced to what the controller touches.
template <class Controller>
struct MissionScene {
    // Plain pointers into the loaded scene, which the engine owns. They are refilled by each
    // build, so take them again from here after a load.
    Controller* flow = nullptr;
    NpcRoster* roster = nullptr;
    PlayerVitals* vitals = nullptr;
    std::vector<DamageReceiver*> targets;
};

struct Missions : ::testing::Test {
    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    MissionScene<MissionFlow> scene;
    // Both settings are read while the scene is built, so a test has to change them before it
    // calls load.
    int targetCount = 2;
    bool withRoster = true;

    Missions() {
        engine.log().addSink(logged);
        content::createPersistentObjects(engine);
        engine.registerScene("Menu", 1, {});
        engine.registerScene("Level", 3, {});
        engine.registerScene("Survival", 4, [this](Engine& e) { build<SurvivalGameplay>(e, 2); });
        // The hunt gets 16 entries per list, indexes 0 to 15, and survival gets 2. A level index
        // outside that range has no pieces to show.
        engine.registerScene("Hunting", 5, [this](Engine& e) { build<InGameManager>(e, 16); });
        LockManagerManager::Levels = 3;
    }
    // The level index is static and outlives the fixture, so it is put back to keep one test's
    // choice out of the next.
    ~Missions() override { LockManagerManager::Levels = 0; }

    template <class Controller>
    void build(Engine& e, int entries) {
        // Drops the pointers and targets of the scene before, which matters to a test that loads
        // twice.
        scene = {};
        if (withRoster) scene.roster = &e.createObject("NPC Manager").addComponent<NpcRoster>();
        for (int i = 0; i < targetCount; ++i) {
            GameObject& t = e.createObject("Deer");
            DamageReceiver& hp = t.addComponent<DamageReceiver>();
            // Less than the 100 damage the tests deal, so one hit kills.
            hp.hitPoints = 50.f;
            t.addComponent<Target>();
            scene.targets.push_back(&hp);
        }
        scene.vitals = &e.createObject("Player").addComponent<PlayerVitals>();
        auto& flow = e.createObject("GameManager").addComponent<Controller>();
        // Pieces start in the state opposite to the one the tests look for: maps and objectives
        // hidden, player canvases and cameras shown. A change can then only come from the
        // controller.
        auto piece = [&](std::string name, bool shown) {
            GameObject& o = e.createObject(std::move(name));
            o.setActive(shown);
            return Ref<GameObject>(&o);
        };
        for (int i = 0; i < entries; ++i) {
            std::string n = std::to_string(i);
            flow.Maps.push_back(piece("Maps[" + n + "]", false));
            flow.MiniMaps.push_back(piece("MiniMaps[" + n + "]", false));
            flow.Objectives.push_back(piece("Objectives[" + n + "]", false));
            flow.Canvasplayer.push_back(piece("Canvasplayer[" + n + "]", true));
            // The condition is settled at compile time, so the survival build never has to compile
            // a use of Cameras.
            if constexpr (std::is_same_v<Controller, InGameManager>)
                flow.Cameras.push_back(piece("Cameras[" + n + "]", true));
        }
        flow.PausePanel = piece("PausePanel", false);
        flow.FailedPanel = piece("FailedPanel", false);
        flow.CompletedPanel = piece("CompletedPanel", false);
        flow.ObjectivePanel = piece("ObjectivePanel", true);
        flow.ControlPanel = piece("ControlPanel", false);
        flow.Target = &e.createObject("Target").addComponent<ui::Text>();
        scene.flow = &flow;
    }

    void load(int index) { ASSERT_TRUE(engine.loadSceneNow(index)); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(kDt);
    }
    void killAll() {
        for (DamageReceiver* t : scene.targets) t->ApplyDamage(100.f, {0, 0, 1}, {}, nullptr);
    }
    // The search includes inactive objects, and a name that is not found reads the same as a
    // hidden one. The whole parent chain counts, not just the object's own switch.
    bool shown(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
    int coins() { return engine.store().getInt("Coins", 0); }
    int level() { return engine.store().getInt("level", 1); }
    AdsManager& ads() { return *AdsManager::instance; }
};

TEST_F(Missions, CreationShowsTheLevelsPiecesCountsAndAsksForTheBanner) {
    // Time is stopped before the load so that the scale of 1 below shows the controller restoring
    // it.
    engine.time().setTimeScale(0.0);
    load(5);
    EXPECT_EQ(engine.time().timeScale, 1.0);
    EXPECT_TRUE(shown("Maps[3]"));
    EXPECT_TRUE(shown("MiniMaps[3]"));
    EXPECT_TRUE(shown("Objectives[3]"));
    EXPECT_FALSE(shown("Maps[2]"));
    EXPECT_EQ(scene.flow->EnemyLeft, 2);
    EXPECT_TRUE(ads().smallBannerVisible());
    // The count is right as soon as the scene is loaded, but the text that shows it is checked
    // after a frame.
    frames(1);
    EXPECT_EQ(scene.flow->Target->text, "2");
}

TEST_F(Missions, SurvivalRequestsNoBannerAtCreation) {
    // Survival has entries 0 and 1 only, so the fixture's index of 3 would find no map.
    LockManagerManager::Levels = 1;
    load(4);
    EXPECT_FALSE(ads().smallBannerVisible());
    EXPECT_TRUE(shown("Maps[1]"));
}

TEST_F(Missions, GotItSwapsPanelsAndHidesOnlyTheHuntsLevelCamera) {
    load(5);
    scene.flow->GotIT();
    EXPECT_FALSE(shown("ObjectivePanel"));
    EXPECT_TRUE(shown("ControlPanel"));
    EXPECT_FALSE(shown("Cameras[3]"));
    EXPECT_TRUE(shown("Cameras[2]"));
    EXPECT_EQ(engine.time().timeScale, 1.0) << "the mission runs under the objective";
}

// Winning: the roster's last removal starts the completion; 1.5 game
// seconds later the payout, the panel, time stopped, the adverts.
TEST_F(Missions, LastDeathWinsAfterTheWait) {
    engine.store().setInt("level", 3);
    load(5);
    scene.targets[0]->ApplyDamage(100.f, {}, {}, nullptr);
    frames(1);
    EXPECT_EQ(scene.flow->Target->text, "1");
    scene.targets[1]->ApplyDamage(100.f, {}, {}, nullptr);
    // Time stops at the moment of the last death and the next frame starts it again, since no
    // panel is open yet.
    EXPECT_EQ(engine.time().timeScale, 0.0);
    frames(1);
    EXPECT_EQ(engine.time().timeScale, 1.0) << "no panel yet: the per-frame rule restores time";
    // With the frame before, 89 have run: 89 / 60 is 1.48 seconds, short of the wait. Two more
    // make 91, or 1.52 seconds, and the payout has come.
    frames(88);
    EXPECT_EQ(coins(), 0);
    frames(2);
    EXPECT_EQ(coins(), 500);
    EXPECT_EQ(level(), 4) << "winning the highest open level opens the next";
    EXPECT_TRUE(shown("CompletedPanel"));
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_TRUE(ads().largeBannerVisible());
    EXPECT_EQ(ads().interstitialRequests(), 1u);
    frames(120);
    EXPECT_EQ(coins(), 500) << "the completion panel keeps time stopped";
}

TEST_F(Missions, EmptyRosterShowsZeroAndWaitsForAnUnregistration) {
    targetCount = 0;
    load(5);
    frames(200);
    EXPECT_EQ(scene.flow->Target->text, "0");
    EXPECT_FALSE(shown("CompletedPanel"));
    // An empty roster does not win by itself, as the 200 frames above show. The test for emptiness
    // runs on an unregistration, even of an agent the roster never held.
    Target stray;  // never registered: the emptiness test still runs
    scene.roster->UnregisterNPC(stray);
    frames(95);
    EXPECT_TRUE(shown("CompletedPanel"));
    EXPECT_EQ(coins(), 500);
}

TEST_F(Missions, SecondCompletionPaysAgainButUnlocksNothingMore) {
    engine.store().setInt("level", 3);
    load(5);
    scene.flow->CompleteGame();
    // Both calls come before any frame, so two waits run side by side and each pays 500. The level
    // goes from 3 to 4 once, because by the second payout index 3 is below the stored 4.
    scene.flow->CompleteGame();
    frames(95);
    EXPECT_EQ(coins(), 1000);
    EXPECT_EQ(level(), 4);
}

struct UnlockCase {
    int index;
    // Empty leaves the key out of the store, so the level reads as its fallback of 1.
    std::optional<int> stored;
    int expected;
};

class Unlocks : public Missions, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlocks, RaiseLevelOnlyFromTheHighestOpenOne) {
    LockManagerManager::Levels = GetParam().index;
    if (GetParam().stored) engine.store().setInt("level", *GetParam().stored);
    load(5);
    scene.flow->CompleteGame();
    frames(95);
    EXPECT_EQ(level(), GetParam().expected);
    EXPECT_EQ(coins(), 500);
}

// The stored level goes up by one when the played index is at least as high. Index 3 against 10
// changes nothing, 15 against 15 gives 16, and 5 against 3 gives 4, not 6. With nothing stored,
// index 1 gives 2, while index 0 is below the fallback of 1 and leaves it.
INSTANTIATE_TEST_SUITE_P(Missions, Unlocks,
                         ::testing::Values(UnlockCase{3, 10, 10}, UnlockCase{15, 15, 16},
                                           UnlockCase{15, 16, 16}, UnlockCase{1, std::nullopt, 2},
                                           UnlockCase{5, 3, 4}, UnlockCase{0, std::nullopt, 1}));

TEST_F(Missions, SurvivalWinAtIndexOne) {
    LockManagerManager::Levels = 1;
    load(4);
    killAll();
    frames(95);
    EXPECT_EQ(level(), 2);
    EXPECT_EQ(coins(), 500);
    // This load is carried out during the next frame, and building the scene again replaces
    // scene.flow. The level index is still 1, now below the stored 2, so the second win adds its
    // 500 coins and no level.
    engine.loadScene(4);
    frames(1);
    scene.flow->CompleteGame();
    frames(95);
    EXPECT_EQ(level(), 2) << "later survival wins unlock nothing";
    EXPECT_EQ(coins(), 1000);
}

TEST_F(Missions, PauseDuringTheWaitDelaysThePayoutByThePause) {
    load(5);
    killAll();
    frames(30);  // half a second into the wait
    scene.flow->Game_Paused();
    EXPECT_TRUE(shown("PausePanel"));
    EXPECT_TRUE(ads().largeBannerVisible());
    frames(300);  // five seconds paused
    EXPECT_EQ(coins(), 0);
    scene.flow->Resume_Game();
    EXPECT_FALSE(ads().largeBannerVisible());
    // The wait counts game time, which stands still in the pause. 30 frames before it and 58 after
    // make 88, or 1.47 seconds; three more make 91 and pass 1.5.
    frames(58);
    EXPECT_EQ(coins(), 0);
    frames(3);
    EXPECT_EQ(coins(), 500);
}

TEST_F(Missions, ExactlyOneHitPointLivesBelowOneFailsOnce) {
    load(5);
    // 99 points of damage leave the player alive and 99.5 do not: the mission fails below one hit
    // point, not at zero.
    scene.vitals->ApplyDamage(99.f);
    EXPECT_FALSE(shown("FailedPanel"));
    EXPECT_EQ(engine.time().timeScale, 1.0);
    scene.vitals->ApplyDamage(0.5f);
    EXPECT_TRUE(shown("FailedPanel"));
    EXPECT_FALSE(shown("Canvasplayer[3]"));
    EXPECT_TRUE(shown("Canvasplayer[2]"));
    EXPECT_EQ(engine.time().timeScale, 0.0);
    EXPECT_EQ(ads().interstitialRequests(), 1u);
    scene.vitals->ApplyDamage(10.f);
    scene.vitals->ApplyDamage(10.f);
    EXPECT_EQ(ads().interstitialRequests(), 1u) << "hits after death change nothing";
    EXPECT_EQ(scene.vitals->hitPoints, 0.f);
}

TEST_F(Missions, DyingDuringTheWaitPaysNothing) {
    load(5);
    killAll();
    frames(20);
    scene.vitals->ApplyDamage(500.f);
    // Ten seconds of frames, far beyond the wait, but failing has stopped time and the completion
    // never gets its turn.
    frames(600);
    EXPECT_EQ(coins(), 0);
    EXPECT_FALSE(shown("CompletedPanel"));
    EXPECT_TRUE(shown("FailedPanel"));
}

struct LeaveCase {
    const char* name;
    // Takes the base class, so a case can name only the buttons both controllers share.
    std::function<void(MissionFlow&)> press;
    const char* scene;
};

class Leaving : public Missions, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, LoadsThenHidesTheLargeBanner) {
    load(5);
    // Pausing brings up the large banner; without it the check that the banner is gone would prove
    // nothing.
    scene.flow->Game_Paused();
    ASSERT_TRUE(ads().largeBannerVisible());
    logged->clear();
    GetParam().press(*scene.flow);
    // Both checks come before a frame has run, while the old scene is still active and the load is
    // only waiting.
    EXPECT_TRUE(engine.loadPending()) << "the load is asked for first";
    EXPECT_FALSE(ads().largeBannerVisible()) << "and the banner is gone before it happens";
    frames(1);
    EXPECT_EQ(engine.activeScene().name, GetParam().scene);
    EXPECT_EQ(LockManagerManager::Levels, 3) << "the level index survives the load";
}

// Restart has to come back to the scene the test loaded, index 5. The other two scenes are
// registered without content, since only their names are compared.
INSTANTIATE_TEST_SUITE_P(
    Missions, Leaving,
    ::testing::Values(LeaveCase{"Next", [](MissionFlow& f) { f.nextClick(); }, "Level"},
                      LeaveCase{"Home", [](MissionFlow& f) { f.Home(); }, "Menu"},
                      LeaveCase{"Restart", [](MissionFlow& f) { f.RestartGame(); }, "Hunting"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Missions, ResumeAfterPauseRunsTimeAgain) {
    load(5);
    scene.flow->Game_Paused();
    frames(10);
    EXPECT_EQ(engine.time().timeScale, 0.0);
    scene.flow->Resume_Game();
    EXPECT_FALSE(shown("PausePanel"));
    frames(1);
    EXPECT_EQ(engine.time().timeScale, 1.0);
}

TEST_F(Missions, ASceneWithoutARosterCannotBeWonAndSaysSoOnce) {
    withRoster = false;
    load(5);
    frames(100);
    EXPECT_EQ(scene.flow->Target->text, "0");
    // One message after 100 frames shows that the missing roster is not reported again every
    // frame.
    EXPECT_EQ(logged->count("has no NpcRoster"), 1u);
    EXPECT_FALSE(shown("CompletedPanel"));
}

TEST_F(Missions, MissingPerLevelEntryIsLoggedNotACrash) {
    // Far past the hunt's 16 entries. The objective and failure steps below also work per level,
    // and the failure panel must still appear when their entries are missing.
    LockManagerManager::Levels = 40;
    load(5);
    EXPECT_GE(logged->count("the scene has no Maps[40]"), 1u);
    scene.flow->GotIT();
    scene.vitals->ApplyDamage(1000.f);
    EXPECT_TRUE(shown("FailedPanel"));
}

}  // namespace
}  // namespace tq
