// Whole levels played headless at 60 frames a second, one CTest entry per
// level so they run side by side:
//   - the autoplay bot wins every level 1..15 and survival within
//     kWinBound game seconds, with the shop's AK-47, and levels 1..3 with
//     the starting .45 pistol and the rounds it carries;
//   - on a level with predators, a player who fires once and stands still
//     is attacked within kAttackBound game seconds;
//   - with no shot fired, no prey animal is killed by another animal in two
//     minutes (or until the player falls), and on the calm levels (1..9)
//     nothing reaches the player while the objective panel is up.
#include <gtest/gtest.h>

#include <string>

#include "ai/ai.h"
#include "content/autoplay.h"
#include "content/level_data.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

using namespace content;

constexpr double kWinBound = 240.0;    // game seconds for the bot to win a level
constexpr double kAttackBound = 60.0;  // game seconds from the shot to the first bite
constexpr double kCalmWatch = 120.0;   // game seconds of the no-shot count
constexpr double kPanelUp = 20.0;      // game seconds the objective stays up

struct Level : ::testing::TestWithParam<int> {
    Engine engine{33};
    MissionFlow* flow = nullptr;
    PlayerVitals* player = nullptr;

    explicit Level(int buildIndex = 5) {
        registerScenes(engine);
        createPersistentObjects(engine);
        LockManagerManager::Levels = buildIndex == 4 ? 1 : GetParam();
        if (!engine.loadSceneNow(buildIndex)) return;
        flow = engine.findObjectOfType<MissionFlow>();
        player = engine.findObjectOfType<PlayerVitals>();
    }
    ~Level() override { LockManagerManager::Levels = 0; }
    void step() { engine.step(1.0 / 60.0); }
    bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
    bool over() { return shown(flow->CompletedPanel) || shown(flow->FailedPanel); }
    int livePrey() {
        int n = 0;
        for (AI* a : engine.findObjectsOfType<AI>(true))
            if (a->factionNum == 1 && a->DamageReceiverComponent && !a->DamageReceiverComponent->dead)
                ++n;
        return n;
    }
};

// --- the bot wins ------------------------------------------------------------

struct Autoplayed : Level {
    explicit Autoplayed(int buildIndex = 5) : Level(buildIndex) {}
    // Plays with the bot until the mission ends or `bound` game seconds
    // pass; true when it was won.
    bool play(double bound, int weaponNo = 4) {  // 4: the AK-47, bought in the shop
        engine.store().setInt("WeaponNo", weaponNo);
        Autoplay::of(engine).setOn(true);
        const double start = engine.time().time;
        for (int i = 0; i < static_cast<int>(bound * 60) && !over(); ++i) step();
        ::testing::Test::RecordProperty("gameSeconds",
                                        std::to_string(engine.time().time - start));
        return shown(flow->CompletedPanel);
    }
};

TEST_P(Autoplayed, WinsTheLevel) {
    ASSERT_NE(flow, nullptr);
    // The weapon is picked when the player is built: reload the level with it.
    engine.store().setInt("WeaponNo", 4);
    ASSERT_TRUE(engine.loadSceneNow(5));
    flow = engine.findObjectOfType<MissionFlow>();
    const bool won = play(kWinBound);
    EXPECT_TRUE(won) << "level " << GetParam() << ": " << engine.time().time << " s, hit points "
                     << engine.findObjectOfType<PlayerVitals>()->hitPoints << ", shots "
                     << Autoplay::of(engine).shotsFired;
}
INSTANTIATE_TEST_SUITE_P(Levels, Autoplayed, ::testing::Range(1, kLevelEntries),
                         [](const auto& p) { return "level" + std::to_string(p.param); });

// The starting pistol's twelve and forty-eight rounds see the first levels
// through when the bot shoots only within its reach.
using AutoplayedWithPistol = Autoplayed;
TEST_P(AutoplayedWithPistol, WinsTheLevelWithRoundsToSpare) {
    ASSERT_NE(flow, nullptr);
    engine.store().setInt("WeaponNo", 0);
    ASSERT_TRUE(engine.loadSceneNow(5));
    flow = engine.findObjectOfType<MissionFlow>();
    auto* rack = engine.findObjectOfType<WeaponRack>();
    ASSERT_TRUE(rack && rack->currentWeaponState);
    const WeaponState& pistol = *rack->currentWeaponState;
    ASSERT_EQ(pistol.kind, WeaponState::Kind::Pistol);
    const bool won = play(kWinBound, 0);
    const int rounds = pistol.bulletsLeft + pistol.ammo;
    EXPECT_TRUE(won) << "level " << GetParam() << ": " << engine.time().time << " s, shots "
                     << pistol.shotsFired << ", hits " << pistol.shotsHit << ", rounds left "
                     << rounds;
    EXPECT_GT(rounds, 0) << "ran dry";
    RecordProperty("shots", pistol.shotsFired);
    RecordProperty("hits", pistol.shotsHit);
}
INSTANTIATE_TEST_SUITE_P(Levels, AutoplayedWithPistol, ::testing::Range(1, 4),
                         [](const auto& p) { return "level" + std::to_string(p.param); });

struct AutoplayedSurvival : Autoplayed {
    AutoplayedSurvival() : Autoplayed(4) {}
};
TEST_P(AutoplayedSurvival, WinsSurvival) {
    engine.store().setInt("WeaponNo", 4);
    ASSERT_TRUE(engine.loadSceneNow(4));
    flow = engine.findObjectOfType<MissionFlow>();
    EXPECT_TRUE(play(kWinBound));
}
INSTANTIATE_TEST_SUITE_P(Survival, AutoplayedSurvival, ::testing::Values(1));

// --- predators answer a shot ---------------------------------------------------

using FiresOnce = Level;
TEST_P(FiresOnce, AndStandingStillIsAttacked) {
    ASSERT_NE(flow, nullptr);
    if (!levelEntry(GetParam()).hasPredators()) GTEST_SKIP() << "no predator here";
    flow->GotIT();
    for (int i = 0; i < 30; ++i) step();
    engine.input().press("Fire");
    step();
    engine.input().release("Fire");
    const double shot = engine.time().time;
    for (int i = 0; i < 5; ++i) step();
    auto* rack = engine.findObjectOfType<WeaponRack>();
    ASSERT_TRUE(rack && rack->currentWeaponState);
    EXPECT_GE(rack->currentWeaponState->lastShotStartTime, shot - 0.1) << "the shot was fired";
    for (int i = 0; i < static_cast<int>(kAttackBound * 60) && player->hitPoints >= player->maxHitPoints; ++i)
        step();
    EXPECT_LT(player->hitPoints, player->maxHitPoints)
        << "nothing attacked within " << kAttackBound << " s of the shot";
    RecordProperty("secondsToFirstBite", std::to_string(engine.time().time - shot));
}
INSTANTIATE_TEST_SUITE_P(Levels, FiresOnce, ::testing::Range(3, kLevelEntries),
                         [](const auto& p) { return "level" + std::to_string(p.param); });

// --- no shot, no kills -----------------------------------------------------------

using NoShot = Level;
TEST_P(NoShot, NoPreyFallsToAnAnimalAndTheCalmLevelsWaitForTheObjective) {
    ASSERT_NE(flow, nullptr);
    const int level = GetParam();
    const int prey = livePrey();
    const bool calm = level < 10;
    // The objective stays up a while: on the calm levels nothing reaches the
    // player. (Frames are counted: a fall stops the game's clock.)
    for (int i = 0; i < static_cast<int>(kPanelUp * 60) && player->hitPoints >= 1.f; ++i) step();
    if (calm) {
        EXPECT_EQ(player->hitPoints, player->maxHitPoints) << "hurt under the objective";
    }
    if (player->hitPoints >= 1.f) flow->GotIT();
    for (int i = static_cast<int>(kPanelUp * 60);
         i < static_cast<int>(kCalmWatch * 60) && player->hitPoints >= 1.f; ++i)
        step();
    EXPECT_EQ(livePrey(), prey) << "prey killed by animals by " << engine.time().time << " s";
}
INSTANTIATE_TEST_SUITE_P(Levels, NoShot, ::testing::Range(1, kLevelEntries),
                         [](const auto& p) { return "level" + std::to_string(p.param); });

}  // namespace
}  // namespace tq::test
