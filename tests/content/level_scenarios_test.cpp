// Whole levels played headless at 60 frames a second, one CTest entry per
// level so they run side by side:
//   - the autoplay bot wins every level 1..15 and survival within
//     kWinBound game seconds, with the shop's AK-47, and levels 1..3 with
//     the starting .45 pistol and the rounds it carries, and levels 2 and
//     15 with blocks the navigation mesh does not know of strewn on the
//     ways to the animals; it never walks kStallBound seconds without
//     gaining ground;
//   - on a level with predators, a player who fires once and stands still
//     is attacked within kAttackBound game seconds;
//   - with no shot fired, no prey animal is killed by another animal in two
//     minutes (or until the player falls), and on the calm levels (1..9)
//     nothing reaches the player while the objective panel is up.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "ai/ai.h"
#include "content/autoplay.h"
#include "content/level_data.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/nav/nav_world.h"
#include "platform/physics/collider.h"
#include "progress/mission/mission_flow.h"

namespace tq::test {
namespace {

using namespace content;

constexpr double kWinBound = 240.0;    // game seconds for the bot to win a level
constexpr double kAttackBound = 60.0;  // game seconds from the shot to the first bite
constexpr double kCalmWatch = 120.0;   // game seconds of the no-shot count
constexpr double kPanelUp = 20.0;      // game seconds the objective stays up
constexpr float kStallBound = 5.f;     // game seconds the bot may walk without gaining ground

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
        const float stall = Autoplay::of(engine).longestStall;
        ::testing::Test::RecordProperty("longestStall", std::to_string(stall));
        EXPECT_LT(stall, kStallBound) << "held in one place";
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

// Boulders higher than the eye, off the navigation mesh, on the straight
// lines from the start to each animal (a fixed seed spreads them): they
// hide the game, and the bot goes round them instead of walking into one
// for good.
using AutoplayedAmongObstacles = Autoplayed;
TEST_P(AutoplayedAmongObstacles, WinsTheLevel) {
    ASSERT_NE(flow, nullptr);
    engine.store().setInt("WeaponNo", 4);
    ASSERT_TRUE(engine.loadSceneNow(5));
    flow = engine.findObjectOfType<MissionFlow>();
    player = engine.findObjectOfType<PlayerVitals>();
    NavWorld& nav = NavWorld::of(engine);
    std::mt19937 seed(21);
    std::uniform_real_distribution<float> along(0.25f, 0.75f), turn(0.f, 180.f), size(1.f, 2.5f);
    const Vec3 start = player->transform().position();
    int placed = 0;
    for (AI* a : engine.findObjectsOfType<AI>()) {
        for (int k = 0; k < 2; ++k) {
            Vec3 at;
            const Vec3 p = glm::mix(start, a->transform().position(), along(seed));
            if (!nav.samplePosition(p, 2.f, at) || glm::length(at - start) < 3.f) continue;
            GameObject& block = engine.createObject("Obstacle");
            block.setLayer(kit::kWorldLayer);
            const Vec3 extent(size(seed), 2.5f, size(seed) * 0.6f);
            block.transform().setPosition(at + Vec3(0.f, 1.f, 0.f));
            block.transform().setEulerAngles(Vec3(0.f, turn(seed), 0.f));
            auto& box = block.addComponent<BoxCollider>();
            box.setSize(extent);
            box.setStatic(true);
            ++placed;
        }
    }
    ASSERT_GT(placed, 0);
    const bool won = play(kWinBound);
    EXPECT_TRUE(won) << "level " << GetParam() << ": " << engine.time().time << " s, "
                     << Autoplay::of(engine).recoveries << " recoveries";
    RecordProperty("recoveries", Autoplay::of(engine).recoveries);
}
INSTANTIATE_TEST_SUITE_P(Levels, AutoplayedAmongObstacles, ::testing::Values(2, 15),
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
