/*
 * Checks how PlayerVitals takes damage, fails the mission, reads the stored game type and offers
 * the use prompt. Damage goes in through ApplyDamage, and the results are read from the vitals'
 * own fields and from the fail count of the fake controller for build index 5. The prompt tests
 * place an agent in front of the camera and run one frame, in which the vitals must both find it
 * and act on the use press.
 */
#include <cmath>
#include <limits>

#include "combat/combat_fixture.h"

namespace tq::test {
namespace {

class Vitals : public CombatTest {
protected:
    void SetUp() override {
        enterScene(5);
        hunt = &controller(5);
        camera = &mainCamera();
        vitals = player(*camera).vitals;
    }
    FakeController* hunt = nullptr;
    render::Camera* camera = nullptr;
    PlayerVitals* vitals = nullptr;
};

TEST_F(Vitals, ExactlyOneHitPointLeftDoesNotFailTheMission) {
    // 100 - 99 leaves exactly 1, and only a value below 1 is fatal.
    vitals->ApplyDamage(99.f);
    EXPECT_FLOAT_EQ(vitals->hitPoints, 1.f);
    EXPECT_EQ(hunt->fails, 0);
    EXPECT_FALSE(vitals->dead);
    EXPECT_TRUE(vitals->hitFlashing()) << "a hit shows on screen";
    EXPECT_EQ(vitals->hitCount, 1);
}

TEST_F(Vitals, TheHitBelowOneFailsOnceAndLaterHitsChangeNothing) {
    vitals->ApplyDamage(99.f);
    // 1 - 0.5 leaves 0.5, which is below 1 and kills. The hit points are then expected to read 0
    // and not 0.5, because showHpUnderZero is off.
    vitals->ApplyDamage(0.5f);
    EXPECT_EQ(hunt->fails, 1);
    EXPECT_TRUE(vitals->dead);
    EXPECT_FALSE(input->inputEnabled) << "a dead player's input stops";

    vitals->ApplyDamage(30.f);
    vitals->ApplyDamage(1.f);
    EXPECT_EQ(hunt->fails, 1);
    EXPECT_FLOAT_EQ(vitals->hitPoints, 0.f);
    EXPECT_EQ(vitals->hitCount, 2) << "hits after death are not applied";
}

TEST_F(Vitals, BelowZeroIsKeptWhenConfiguredToShowIt) {
    vitals->showHpUnderZero = true;
    vitals->ApplyDamage(150.f);
    EXPECT_FLOAT_EQ(vitals->hitPoints, -50.f);
    // The player is already dead at -50, so this hit is dropped and the value does not sink to
    // -60.
    vitals->ApplyDamage(10.f);
    EXPECT_FLOAT_EQ(vitals->hitPoints, -50.f);
    EXPECT_EQ(hunt->fails, 1);
}

TEST_F(Vitals, NanAndNegativeDamageAreIgnored) {
    // NaN compares false with everything, so a plain "less than or equal to zero" test would let
    // it through. Positive infinity is refused too, although it would pass a test for the sign.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -5.f,
                      -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::infinity()}) {
        vitals->ApplyDamage(bad);
        EXPECT_FLOAT_EQ(vitals->hitPoints, 100.f) << bad;
    }
    EXPECT_EQ(vitals->hitCount, 0);
    EXPECT_EQ(hunt->fails, 0);
}

TEST_F(Vitals, NoControllerOutsideTheMissionScenes) {
    // SetUp has already built a player in scene 5, so a new one is made here. The controller for
    // index 5 exists in this scene as well, yet must not be linked or called.
    enterScene(3);
    FakeController& other = controller(5);
    render::Camera& cam = mainCamera();
    PlayerVitals* v = player(cam).vitals;
    EXPECT_FALSE(v->missionController);
    v->ApplyDamage(500.f);
    EXPECT_TRUE(v->dead);
    EXPECT_EQ(other.fails, 0);
}

// --- "Game Type" --------------------------------------------------------------

class GameType : public CombatTest, public ::testing::WithParamInterface<int> {};

TEST_P(GameType, WaveAndWarmUpDisplaysOnlyForTwo) {
    // Stored before the player is created, so that the vitals find the value when they start.
    engine.store().setInt("Game Type", GetParam());
    enterScene(5);
    PlayerVitals* v = player(mainCamera()).vitals;
    EXPECT_EQ(v->gameType, GetParam());
    EXPECT_EQ(v->showWaves, GetParam() == 2);
    EXPECT_EQ(v->showWarmup, GetParam() == 2);
}

INSTANTIATE_TEST_SUITE_P(Values, GameType, ::testing::Values(0, 1, 2, 3));

// --- use prompt ---------------------------------------------------------------

struct UseCase {
    const char* name;
    int faction;
    bool followOnUse;
    float distance;
    bool prompt;
};

class UsePrompt : public Vitals, public ::testing::WithParamInterface<UseCase> {};

TEST_P(UsePrompt, ShowsForAFriendlyFollowerUnderTheCrosshairAndCommandsItOnUse) {
    const UseCase& c = GetParam();
    // The agent stands straight ahead at the camera's own height, so only distance, faction and
    // followOnUse decide. The cases place the reach somewhere between 2 m and 6 m.
    auto& npc = animal<RecordingAgent>("Dog", camera->transform().position() + Vec3(0.f, 0.f, c.distance));
    npc.factionNum = c.faction;
    npc.followOnUse = c.followOnUse;
    syncPhysics();
    // The input as a test sets it: the mapper itself stays out of the frame.
    input->setEnabled(false);
    input->usePressed = true;
    frames(1);
    EXPECT_EQ(vitals->usePrompt, c.prompt);
    EXPECT_EQ(vitals->useTarget.get() == &npc, c.prompt);
    EXPECT_EQ(npc.commands, c.prompt ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Agents, UsePrompt,
                         ::testing::Values(UseCase{"friendlyFollower", 1, true, 2.f, true},
                                           UseCase{"tooFar", 1, true, 6.f, false},
                                           UseCase{"notFollowOnUse", 1, false, 2.f, false},
                                           UseCase{"hostile", 2, true, 2.f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
