// A hunt lost to a wolf, in the real hunting scene: the wolf notices the
// player, chases and strikes until the failure panel shows; then neither
// Escape nor the gamepad's Start brings up the pause panel over it or sets
// time running behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "ai/ai.h"
#include "content/animal_agent.h"
#include "content/animals.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/waypoint_route.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/physics/collider.h"
#include "progress/mission/hunt_mission.h"

namespace tq::test {
namespace {

// Stages fights between the player and a hostile animal in scene 5 and steps the engine by hand
// until enough strikes have been made or the failure panel shows. The fixture registers the scenes
// and persistent objects first; each test then loads the scene, calls GotIT, finds the player in
// it and puts an animal nearby. The loops read target, distance and strike counts after each
// frame, and a frame limit turns an animal that never strikes into a failed assertion instead of
// an endless run.
struct LostHunt : ::testing::Test {
    Engine engine{11};

    LostHunt() {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        LockManagerManager::Levels = 1;
    }
    // Levels is static and outlives the engine, so it is put back to 0 to keep this level from
    // leaking into later tests in the same process.
    ~LostHunt() override { LockManagerManager::Levels = 0; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    // A wolf `ahead` metres in front of the player, facing it.
    AI& wolfAhead(PlayerVitals& player, float ahead) {
        // The damage is set after animalAhead has applied the kit tuning, so that call cannot
        // write over it.
        AI& wolf = animalAhead(player, content::Species::Wolf, ahead);
        // Bites that finish the hunt in a few strikes.
        wolf.gameObject().getComponent<NpcWeapon>()->damage = 35.f;
        return wolf;
    }
    // Adding 180 degrees to the player's yaw turns the animal back towards the player: a player at
    // yaw 30 gets an animal at 210. The batch stays open until the return, so body, AI and tuning
    // are all put in place inside it.
    AI& animalAhead(PlayerVitals& player, content::Species species, float ahead) {
        const Transform& p = player.transform();
        const Vec3 at = p.position() + p.forward() * ahead;
        Engine::Batch batch(engine);
        content::AnimalBody body = content::buildAnimalBody(
            engine, species, at, p.eulerAngles().y + 180.f, content::tuning(species).name);
        AI& animal = body.root->addComponent<AI>();
        content::applyKitTuning(animal, species, body);
        return animal;
    }
    // A missing object and an inactive one both read as not shown, and so does a panel whose
    // parent is inactive.
    bool shown(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
    // The button is held across one step so that a frame sees it down; two more frames after the
    // release leave time for a panel to react.
    void tap(const char* button) {
        engine.input().press(button);
        frames(1);
        engine.input().release(button);
        frames(2);
    }
};

TEST_F(LostHunt, AWolfKillsThePlayerAndNeitherPauseKeyShowsThePauseOverTheFailure) {
    ASSERT_TRUE(engine.loadSceneNow(5));
    engine.findObjectOfType<InGameManager>()->GotIT();
    PlayerVitals* player = engine.findObjectOfType<PlayerVitals>();
    ASSERT_NE(player, nullptr);
    AI& wolf = wolfAhead(*player, 12.f);

    bool noticed = false;
    // At most 1800 frames, which is 30 seconds at this step.
    for (int i = 0; i < 60 * 30 && !shown("FailedPanel"); ++i) {
        frames(1);
        // Latched, because the target may have changed again by the time the panel shows.
        noticed = noticed || wolf.target.get() == &player->gameObject();
    }
    ASSERT_TRUE(shown("FailedPanel")) << "the wolf never killed the player; hit points left "
                                      << player->hitPoints;
    EXPECT_TRUE(noticed);
    EXPECT_GT(wolf.NpcWeaponComponent->strikesHit, 0);
    EXPECT_LT(glm::length(wolf.transform().position() - player->transform().position()),
              wolf.shootRange + 1.f)
        << "it chased the player down";
    // Checked before any key is tapped, so the same check in the loop below shows that the key
    // left the stopped clock alone.
    EXPECT_EQ(engine.time().timeScale, 0.0);

    // Both keys are tapped in the same lost hunt, one after the other; the trace names the key at
    // fault in a failure.
    for (const char* key : {"Escape", "Pad Start"}) {
        SCOPED_TRACE(key);
        tap(key);
        EXPECT_FALSE(shown("PausePanel"));
        EXPECT_TRUE(shown("FailedPanel"));
        EXPECT_EQ(engine.time().timeScale, 0.0) << "time stays stopped behind the panel";
    }
}

// A charge ends short of the player: an animal run into the player's body
// strikes from inside it, and its strike's ray never finds the body.
struct ChargeCase {
    // Becomes part of the generated test's name, so it must be unique and hold only letters and
    // digits.
    const char* name;
    content::Species species;
    float ahead;        // metres in front of the player at the start
    double walkSeconds;  // the player walks towards it this long meanwhile
};

class Charge : public LostHunt, public ::testing::WithParamInterface<ChargeCase> {};

TEST_P(Charge, HaltsShortOfThePlayerAndEveryStrikeLands) {
    const ChargeCase& c = GetParam();
    ASSERT_TRUE(engine.loadSceneNow(5));
    engine.findObjectOfType<InGameManager>()->GotIT();
    PlayerVitals* player = engine.findObjectOfType<PlayerVitals>();
    ASSERT_NE(player, nullptr);
    AI& animal = animalAhead(*player, c.species, c.ahead);
    NpcWeapon& weapon = *animal.NpcWeaponComponent;
    // The yardstick for running into the player: a horizontal distance below this radius puts the
    // animal's origin inside the body.
    const float bodyRadius = engine.findObjectOfType<PlayerMotor>()->bodyCollider->radius();
    float nearest = c.ahead;
    engine.input().setAxis("Vertical", c.walkSeconds > 0 ? 1.f : 0.f, "test");
    for (int i = 0; i < 60 * 20 && weapon.strikes < 3; ++i) {
        // The walk ends on this frame: 1.5 seconds gives frame 90, so frames 0 to 89 walk. With 0
        // seconds the axis is simply set to zero again.
        if (i == static_cast<int>(c.walkSeconds * 60)) engine.input().setAxis("Vertical", 0.f, "test");
        frames(1);
        const Vec3 apart = animal.transform().position() - player->transform().position();
        // Height is left out; otherwise a difference in level would add to the distance and could
        // hide an overlap with the body.
        nearest = std::min(nearest, glm::length(Vec3(apart.x, 0.f, apart.z)));
    }
    ASSERT_EQ(weapon.strikes, 3) << "it never struck three times";
    EXPECT_EQ(animal.target.get(), &player->gameObject());
    EXPECT_GT(nearest, bodyRadius) << "it ran into the player's body";
    EXPECT_LT(nearest, animal.shootRange) << "it came within its strike range";
    // With exactly three strikes asserted above, three hits mean that none missed.
    EXPECT_EQ(weapon.strikesHit, 3);
}

// A wolf on its patrol, met by a player walking up to it from the side: its
// chase ends where the player was, which the player has since walked into.
TEST_F(LostHunt, AWolfMetOnItsPatrolBitesFromOutsideThePlayersBody) {
    ASSERT_TRUE(engine.loadSceneNow(5));
    engine.findObjectOfType<InGameManager>()->GotIT();
    PlayerVitals* player = engine.findObjectOfType<PlayerVitals>();
    // Declared outside the block so that it stays usable after the braces close the batch, which
    // happens before the first frame is stepped.
    AI* wolf = nullptr;
    {
        const Transform& p = player->transform();
        // Sixteen metres ahead and six to the left, about 17 metres away in a straight line.
        const Vec3 at = p.position() + p.forward() * 16.f - p.right() * 6.f;
        Engine::Batch batch(engine);
        wolf = &content::makeAnimal(engine, content::Species::Wolf, at, 90.f, "Wolf");
        std::vector<Vec3> route;
        for (int k = 0; k < 4; ++k) {
            // Quarter turns in radians: the four points lie 6 metres from the wolf's starting
            // place, at about +z, +x, -z and -x.
            const float a = 1.5708f * static_cast<float>(k);
            route.push_back(at + Vec3(std::sin(a), 0.f, std::cos(a)) * 6.f);
        }
        wolf->waypointRoute = &content::makeRoute(engine, "Wolf Route", route);
    }
    ASSERT_NE(wolf, nullptr);
    const float bodyRadius = engine.findObjectOfType<PlayerMotor>()->bodyCollider->radius();
    engine.input().setAxis("Horizontal", -0.49f, "test");
    engine.input().setAxis("Vertical", 1.f, "test");
    // Starts far above any real distance, since measuring begins only once the wolf has taken its
    // target.
    float nearest = 1e9f;
    bool engaged = false;
    for (int i = 0; i < 60 * 10 && wolf->NpcWeaponComponent->strikes < 2; ++i) {
        // Two seconds of walking, frames 0 to 119, then the player stands still.
        if (i == 120) {
            engine.input().setAxis("Horizontal", 0.f, "test");
            engine.input().setAxis("Vertical", 0.f, "test");
        }
        frames(1);
        engaged = engaged || wolf->target.get() == &player->gameObject();
        if (!engaged) continue;
        const Vec3 apart = wolf->transform().position() - player->transform().position();
        nearest = std::min(nearest, glm::length(Vec3(apart.x, 0.f, apart.z)));
    }
    // Must come before the distance check: without a target, nearest would still be 1e9 and pass
    // with nothing measured.
    ASSERT_TRUE(engaged) << "the wolf never took the player as its target";
    ASSERT_EQ(wolf->NpcWeaponComponent->strikes, 2);
    EXPECT_GT(nearest, bodyRadius) << "it ran into the player's body";
    EXPECT_EQ(wolf->NpcWeaponComponent->strikesHit, 2);
    EXPECT_LT(player->hitPoints, player->maxHitPoints);
}

INSTANTIATE_TEST_SUITE_P(
    Species, Charge,
    ::testing::Values(ChargeCase{"wolf", content::Species::Wolf, 12.f, 0.0},
                      ChargeCase{"wolfMet", content::Species::Wolf, 12.f, 1.0},
                      ChargeCase{"boar", content::Species::Boar, 12.f, 0.0},
                      ChargeCase{"boarMet", content::Species::Boar, 12.f, 1.0},
                      ChargeCase{"boarMetLate", content::Species::Boar, 12.f, 1.5}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
