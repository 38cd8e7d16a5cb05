/*
 * Sets up a wolf with an NpcWeapon in front of the player, and separately a dog with a
 * GuideTrigger, and checks what each component does when driven by hand. The strike tests fill in
 * the wolf's target and sighting themselves, call Fire, then compare strike counts and hit points,
 * running frames when a burst has to play out. The guide tests pass colliders straight to
 * onTriggerStay and read the orders from a RecordingAgent. Bodies moved by hand need syncPhysics
 * before the next Fire.
 */
#include "combat/combat_fixture.h"
#include "platform/kit/guide_trigger.h"
#include "platform/kit/npc_weapon.h"

namespace tq::test {
namespace {

// An animal 2 m in front of the player, facing it, its weapon aimed at the
// player's chest.
class Strikes : public CombatTest {
protected:
    void SetUp() override {
        enterScene(5);
        hunt = &controller(5);
        roster();
        armed = player(mainCamera());
        wolf = &animal("Wolf", Vec3(0.f, 0.f, 2.f));
        weapon = &wolf->gameObject().addComponent<NpcWeapon>();
        weapon->damage = 15.f;
        weapon->range = 4.f;
        frames(1);
        aimAtPlayer();
    }
    // Writes the target and its last seen position directly instead of waiting for the agent to
    // find the player. The sync comes last so that a strike meets the bodies where they now stand.
    void aimAtPlayer() {
        wolf->target = &playerObject();
        wolf->lastVisibleTargetPosition = playerObject().transform().position() + Vec3(0.f, 0.9f, 0.f);
        wolf->eyeHeight = 0.4f;
        syncPhysics();
    }
    GameObject& playerObject() { return armed.vitals->gameObject(); }

    FakeController* hunt = nullptr;
    kit::ArmedPlayer armed;
    NpcAgent* wolf = nullptr;
    NpcWeapon* weapon = nullptr;
};

TEST_F(Strikes, AStrikeFromTheEyeSkipsTheAgentsOwnBodyAndHurtsThePlayer) {
    EXPECT_EQ(wolf->searchMask, kit::kNpcSearchMask);
    weapon->Fire();
    EXPECT_EQ(weapon->strikes, 1);
    EXPECT_FLOAT_EQ(armed.vitals->hitPoints, 85.f);
}

TEST_F(Strikes, APlayerOnALayerOutsideTheSearchMaskIsNotStruck) {
    playerObject().setLayer(8);
    syncPhysics();
    weapon->Fire();
    // An attempt counts in strikes even when it reaches nobody; strikesHit counts the ones that
    // land.
    EXPECT_EQ(weapon->strikes, 1);
    EXPECT_EQ(weapon->strikesHit, 0);
    EXPECT_FLOAT_EQ(armed.vitals->hitPoints, 100.f);
}

TEST_F(Strikes, OutOfReachMisses) {
    weapon->range = 1.f;
    weapon->Fire();
    EXPECT_FLOAT_EQ(armed.vitals->hitPoints, 100.f);
}

TEST_F(Strikes, ABurstGoesOnWhileTheTargetIsValidAndCanKillThePlayer) {
    weapon->burstCount = 8;
    weapon->burstInterval = 0.125f;
    weapon->Fire();
    // The first strike falls inside Fire and seven more follow 0.125 s apart. At 15 damage, six
    // strikes leave 10 hit points and the seventh kills, so the eighth lands on a dead player and
    // must not fail the mission again.
    frames(64 * 2);
    EXPECT_EQ(weapon->strikes, 8);
    EXPECT_TRUE(armed.vitals->dead);
    EXPECT_EQ(hunt->fails, 1) << "only the hit that crosses below 1 fails the mission";
}

TEST_F(Strikes, ABurstStopsWhenTheTargetAgentIsDisabled) {
    NpcAgent& deer = animal("Deer", Vec3(0.f, 0.f, 4.f));
    wolf->target = &deer.gameObject();
    wolf->TargetAIComponent = &deer;
    wolf->lastVisibleTargetPosition = deer.transform().position();
    syncPhysics();
    weapon->burstCount = 4;
    weapon->burstInterval = 0.125f;
    weapon->Fire();
    EXPECT_EQ(weapon->strikes, 1);
    DamageReceiver* deerHp = deer.gameObject().getComponent<DamageReceiver>();
    EXPECT_FLOAT_EQ(deerHp->hitPoints, 85.f);
    EXPECT_FALSE(deer.playerAttacked) << "an animal's strike never turns its victim on the player";
    deer.setEnabled(false);
    // The three strikes still due would fall within 0.375 s, well inside these frames, so a count
    // of one shows the burst ended.
    frames(64);
    EXPECT_EQ(weapon->strikes, 1);
}

// --- guide triggers -----------------------------------------------------------

class Guide : public CombatTest {
protected:
    void SetUp() override {
        enterScene(5);
        roster();
        armed = player(mainCamera());
        // The batch lasts until SetUp returns, so the guide starts with its agent, point and run
        // flag already set.
        Engine::Batch batch(engine);
        dog = &animal<RecordingAgent>("Dog", Vec3(0.f, 0.f, 5.f));
        dog->followOnUse = true;
        point = &engine.createObject("GuidePoint");
        point->transform().setPosition(Vec3(10.f, 0.f, 5.f));
        GameObject& volume = engine.createObject("GuideVolume");
        guide = &volume.addComponent<GuideTrigger>();
        guide->npcToMove = dog;
        guide->movePosition = point;
        guide->runToPos = true;
    }
    Collider& playerBody() { return *armed.vitals->gameObject().getComponent<CapsuleCollider>(); }

    kit::ArmedPlayer armed;
    RecordingAgent* dog = nullptr;
    GameObject* point = nullptr;
    GuideTrigger* guide = nullptr;
};

TEST_F(Guide, LeadsItsAgentOnceAndTurnsItToThePlayerOnArrival) {
    EXPECT_TRUE(dog->leadPlayer);
    EXPECT_FALSE(dog->followOnUse);

    guide->onTriggerStay(playerBody());
    // A collider that stays inside reports again and again; the second report must not repeat the
    // order.
    guide->onTriggerStay(playerBody());
    EXPECT_EQ(dog->moves, 1);
    EXPECT_EQ(dog->lastMove, point->transform().position());
    EXPECT_TRUE(dog->lastRun);
    EXPECT_TRUE(dog->followed);

    frames(2);
    EXPECT_TRUE(dog->followed) << "still on its way";
    dog->transform().setPosition(point->transform().position() + Vec3(0.f, 0.f, 1.f));
    frames(2);
    EXPECT_FALSE(dog->followed);
    EXPECT_TRUE(dog->isTurning());
}

TEST_F(Guide, OnlyThePlayerTriggersIt) {
    NpcAgent& deer = animal("Deer", Vec3(0.f, 0.f, 9.f));
    guide->onTriggerStay(*deer.gameObject().getComponent<Collider>());
    EXPECT_EQ(dog->moves, 0);
}

}  // namespace
}  // namespace tq::test
