// A hunt lost to a wolf, in the real hunting scene: the wolf notices the
// player, chases and strikes until the failure panel shows; then neither
// Escape nor the gamepad's Start brings up the pause panel over it or sets
// time running behind it.
#include <gtest/gtest.h>

#include "ai/ai.h"
#include "content/animals.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_vitals.h"
#include "progress/hunt_mission.h"

namespace tq::test {
namespace {

struct LostHunt : ::testing::Test {
    Engine engine{11};

    LostHunt() {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        LockManagerManager::Levels = 1;
    }
    ~LostHunt() override { LockManagerManager::Levels = 0; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.step(1.0 / 60.0);
    }
    // A wolf `ahead` metres in front of the player, facing it.
    AI& wolfAhead(PlayerVitals& player, float ahead) {
        const Transform& p = player.transform();
        const Vec3 at = p.position() + p.forward() * ahead;
        Engine::Batch batch(engine);
        content::AnimalBody body = content::buildAnimalBody(
            engine, content::Species::Wolf, at, p.eulerAngles().y + 180.f, "Wolf");
        AI& wolf = body.root->addComponent<AI>();
        content::applyKitTuning(wolf, content::Species::Wolf, body);
        // Bites that finish the hunt in a few strikes.
        body.root->getComponent<NpcWeapon>()->damage = 35.f;
        return wolf;
    }
    bool shown(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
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
    for (int i = 0; i < 60 * 30 && !shown("FailedPanel"); ++i) {
        frames(1);
        noticed = noticed || wolf.target.get() == &player->gameObject();
    }
    ASSERT_TRUE(shown("FailedPanel")) << "the wolf never killed the player; hit points left "
                                      << player->hitPoints;
    EXPECT_TRUE(noticed);
    EXPECT_GT(wolf.NpcWeaponComponent->strikesHit, 0);
    EXPECT_LT(glm::length(wolf.transform().position() - player->transform().position()),
              wolf.shootRange + 1.f)
        << "it chased the player down";
    EXPECT_EQ(engine.time().timeScale, 0.0);

    for (const char* key : {"Escape", "Pad Start"}) {
        SCOPED_TRACE(key);
        tap(key);
        EXPECT_FALSE(shown("PausePanel"));
        EXPECT_TRUE(shown("FailedPanel"));
        EXPECT_EQ(engine.time().timeScale, 0.0) << "time stays stopped behind the panel";
    }
}

}  // namespace
}  // namespace tq::test
