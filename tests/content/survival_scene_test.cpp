// The survival scene with its live animals: the first ones are animal
// agents (deer that watch or walk a route, a wolf on patrol), the late
// arrivals come in through the scene's spawn points as animal agents that
// enter the roster, and the mission is won when the roster empties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai.h"
#include "content/animal_agent.h"
#include "content/hunt_target.h"
#include "content/mission_scenes.h"
#include "content/scenes.h"
#include "frontend/lock_manager_manager.h"
#include "platform/engine/engine.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_roster.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/npc_weapon.h"
#include "platform/kit/player_vitals.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/nav/nav_agent.h"
#include "platform/ui/text.h"
#include "progress/mission/survival_mission.h"

namespace tq::test {
namespace {

// An animal agent that counts the spawn sequences it is asked for.
class CountingAI : public AI {
  public:
    Sequence SpawnNPC() override {
        ++spawnSequences;
        return AI::SpawnNPC();
    }
    int spawnSequences = 0;
};

struct Survival : ::testing::Test {
    Engine engine{7};
    SurvivalGameplay* mission = nullptr;
    NpcRoster* roster = nullptr;

    Survival() {
        content::registerScenes(engine);
        content::createPersistentObjects(engine);
        LockManagerManager::Levels = 1;
        EXPECT_TRUE(engine.loadSceneNow(4));
        mission = engine.findObjectOfType<SurvivalGameplay>();
        roster = engine.findObjectOfType<NpcRoster>();
        if (mission) mission->GotIT();
    }
    ~Survival() override { LockManagerManager::Levels = 0; }

    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n; ++i)
            engine.step(1.0 / 60.0);
    }
    // Steps until `done` or `seconds` have passed; whether it came true.
    template <class Pred>
    bool runUntil(double seconds, Pred done) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n && !done(); ++i)
            engine.step(1.0 / 60.0);
        return done();
    }
    std::vector<NpcSpawnPoint*> spawnPoints() {
        std::vector<NpcSpawnPoint*> points;
        for (int i = 0;; ++i) {
            GameObject* o = engine.find("SpawnPoint[" + std::to_string(i) + "]");
            NpcSpawnPoint* p = o ? o->getComponent<NpcSpawnPoint>() : nullptr;
            if (!p) return points;
            points.push_back(p);
        }
    }
    std::vector<NpcAgent*> living() {
        std::vector<NpcAgent*> out;
        for (const Ref<NpcAgent>& r : roster->npcs)
            if (NpcAgent* a = r) out.push_back(a);
        return out;
    }
    static void kill(NpcAgent& npc) {
        npc.DamageReceiverComponent->ApplyDamage(10000.f, Vec3(0.f, 0.f, 1.f),
                                                 npc.transform().position(), nullptr);
    }
    bool shown(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        return o && o->activeInHierarchy();
    }
    std::string label(const char* name) {
        GameObject* o = engine.findIncludingInactive(name);
        ui::Text* t = o ? o->getComponent<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Every spawn point makes the same species as before, on a counting agent.
    std::vector<CountingAI*> made;
    void countSpawnSequences() {
        for (NpcSpawnPoint* point : spawnPoints()) {
            const content::Species species =
                point->gameObject().name() == "SpawnPoint[2]" ? content::Species::Boar
                                                              : content::Species::Deer;
            point->npcFactory = [this, species](Engine& e, const Vec3& at,
                                                const Quat&) -> NpcAgent* {
                content::AnimalBody body = content::buildAnimalBody(e, species, at, 0.f, "Counted");
                CountingAI& ai = body.root->addComponent<CountingAI>();
                content::tuneAnimal(ai, species, body);
                made.push_back(&ai);
                return &ai;
            };
        }
    }
};

TEST_F(Survival, StartsWithLiveAnimalsCountedByTheObjective) {
    ASSERT_NE(mission, nullptr);
    ASSERT_NE(roster, nullptr);
    run(0.5);
    EXPECT_TRUE(engine.findObjectsOfType<content::HuntTarget>(true).empty())
        << "no standing targets";
    const std::vector<NpcAgent*> animals = living();
    ASSERT_EQ(animals.size(), static_cast<std::size_t>(content::kSurvivalFirstAnimals));
    EXPECT_EQ(label("Target"), std::to_string(content::kSurvivalFirstAnimals));
    EXPECT_EQ(label("Objectives[1]"), content::kSurvivalObjective);

    int watching = 0, walking = 0, hostilePatrols = 0;
    for (NpcAgent* npc : animals) {
        SCOPED_TRACE(npc->gameObject().name());
        AI* ai = dynamic_cast<AI*>(npc);
        ASSERT_NE(ai, nullptr) << "every animal is an animal agent";
        EXPECT_FALSE(ai->spawned);
        ASSERT_NE(ai->agent.get(), nullptr);
        EXPECT_TRUE(ai->agent->isOnNavMesh());
        const bool route = ai->waypointRoute && !ai->standWatch;
        if (ai->factionNum != 1 && route) ++hostilePatrols;
        if (ai->factionNum == 1) ++(route ? walking : watching);
    }
    // Each route holds the waypoint its animal sets out for.
    run(1.0);
    for (NpcAgent* npc : animals) {
        AI* ai = dynamic_cast<AI*>(npc);
        if (ai && ai->waypointRoute && !ai->standWatch) {
            EXPECT_NE(ai->currentWaypoint(), nullptr) << npc->gameObject().name();
        }
    }
    EXPECT_GE(watching, 1);
    EXPECT_GE(walking, 1);
    EXPECT_GE(hostilePatrols, 1);
    // Nothing has come in yet.
    for (NpcSpawnPoint* point : spawnPoints()) EXPECT_TRUE(point->spawnedNpcs.empty());
}

TEST_F(Survival, LateArrivalsComeThroughSpawnPointsAndTheMissionEndsWithTheLast) {
    ASSERT_NE(roster, nullptr);
    const std::vector<NpcSpawnPoint*> points = spawnPoints();
    ASSERT_EQ(points.size(), 3u);
    countSpawnSequences();
    run(0.5);
    const std::vector<NpcAgent*> first = living();
    ASSERT_EQ(first.size(), static_cast<std::size_t>(content::kSurvivalFirstAnimals));

    // Each spawn point's animal: one of its own, wired before it came to
    // life, with one spawn sequence, counted by the roster and the HUD.
    auto cameThrough = [&](std::size_t i) {
        SCOPED_TRACE("SpawnPoint[" + std::to_string(i) + "]");
        ASSERT_EQ(made.size(), i + 1);
        CountingAI& ai = *made[i];
        EXPECT_TRUE(ai.spawned);
        EXPECT_EQ(ai.SpawnPointComponent.get(), points[i]);
        ASSERT_EQ(points[i]->spawnedNpcs.size(), 1u);
        EXPECT_EQ(points[i]->spawnedNpcs[0].get(), &ai);
        EXPECT_TRUE(roster->contains(ai));
        run(1.0);
        EXPECT_EQ(ai.spawnSequences, 1);
        ASSERT_NE(ai.agent.get(), nullptr);
        EXPECT_TRUE(ai.agent->isOnNavMesh());
        EXPECT_EQ(label("Target"), std::to_string(roster->count()));
    };

    // The first comes at its time.
    ASSERT_TRUE(runUntil(13.0, [&] { return !made.empty() && roster->contains(*made[0]); }));
    cameThrough(0);

    // With one animal left the next is called in at once, before its time,
    // so the meadow does not empty while more are to come.
    for (NpcAgent* npc : living())
        if (npc != made[0]) kill(*npc);
    ASSERT_EQ(roster->count(), 1u);
    ASSERT_TRUE(runUntil(0.5, [&] { return made.size() == 2 && roster->contains(*made[1]); }));
    cameThrough(1);
    EXPECT_FALSE(shown("CompletedPanel"));

    kill(*made[0]);
    ASSERT_TRUE(runUntil(0.5, [&] { return made.size() == 3 && roster->contains(*made[2]); }));
    cameThrough(2);
    kill(*made[1]);
    run(2.0);
    EXPECT_FALSE(shown("CompletedPanel")) << "the boar is still out there";
    EXPECT_EQ(roster->count(), 1u);

    // The last one falls: the roster empties and the mission is won.
    const int coins = engine.store().getInt("Coins", 0);
    kill(*made[2]);
    EXPECT_EQ(roster->count(), 0u);
    ASSERT_TRUE(runUntil(2.0, [&] { return shown("CompletedPanel"); }));
    EXPECT_EQ(engine.store().getInt("Coins", 0), coins + 500);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(Survival, FirstAnimalsFallingTogetherWinAtOnceAndNoneComesInAfter) {
    ASSERT_NE(roster, nullptr);
    run(0.5);
    for (NpcAgent* npc : living()) kill(*npc);
    EXPECT_EQ(roster->count(), 0u);
    ASSERT_TRUE(runUntil(2.0, [&] { return shown("CompletedPanel"); }));
    for (NpcSpawnPoint* point : spawnPoints()) {
        SCOPED_TRACE(point->gameObject().name());
        EXPECT_TRUE(point->spawnedNpcs.empty()) << "nothing comes into a won mission";
    }
    EXPECT_EQ(roster->count(), 0u);
}

TEST_F(Survival, NothingComesInWhileThePauseIsUp) {
    ASSERT_NE(mission, nullptr);
    run(0.5);
    std::vector<NpcAgent*> animals = living();
    ASSERT_GE(animals.size(), 2u);
    mission->Game_Paused();
    ASSERT_TRUE(shown("PausePanel"));
    for (std::size_t i = 1; i < animals.size(); ++i) kill(*animals[i]);
    run(20.0);  // past the first arrival's time, one animal left
    for (NpcSpawnPoint* point : spawnPoints()) EXPECT_TRUE(point->spawnedNpcs.empty());
    mission->Resume_Game();
    ASSERT_TRUE(runUntil(0.5, [&] { return !spawnPoints()[0]->spawnedNpcs.empty(); }));
    EXPECT_TRUE(spawnPoints()[1]->spawnedNpcs.empty()) << "one at a time";
}

// A deer the player has wounded turns and butts: it stops within reach of
// its strike but short of the player's body, so the view is not inside its
// body and a shot down at it still hits it.
TEST_F(Survival, AnAnimalThatComesToStrikeStaysWhereAShotReachesIt) {
    run(0.5);
    PlayerVitals* player = engine.findObjectOfType<PlayerVitals>();
    ASSERT_NE(player, nullptr);
    const Transform& p = player->transform();
    AI* deer = nullptr;
    {
        Engine::Batch batch(engine);
        deer = &content::makeAnimal(engine, content::Species::Deer,
                                    p.position() + p.forward() * 8.f, p.eulerAngles().y + 180.f,
                                    "Wounded");
        deer->standWatch = true;
    }
    run(1.5);
    DamageReceiver& hp = *deer->DamageReceiverComponent;
    for (int i = 0; i < 2; ++i)
        hp.ApplyDamage(22.f, p.forward(), deer->transform().position(), &player->gameObject());
    ASSERT_TRUE(deer->damaged) << "the second wound turns it on the player";
    ASSERT_TRUE(runUntil(20.0, [&] { return deer->NpcWeaponComponent->strikesHit > 0; }))
        << "it never struck";
    run(1.0);
    const Vec3 eye = render::Camera::main(engine)->transform().position();
    // The middle of its body, whatever model it wears.
    const auto* box = deer->gameObject().getComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    const Vec3 body = deer->transform().position() + deer->transform().rotation() * box->center();
    RaycastHit hit;
    ASSERT_TRUE(PhysicsWorld::of(engine).raycast(eye, glm::normalize(body - eye), hit, 10.f,
                                                 player->rayMask, TriggerHits::Ignore))
        << "a shot from the view at the deer hits nothing: the view is inside it, "
        << glm::length(deer->transform().position() - p.position()) << " m from the player";
    ASSERT_NE(hit.gameObject(), nullptr);
    EXPECT_EQ(hit.gameObject()->getComponentInParent<AI>(), deer)
        << "the shot hit " << hit.gameObject()->name() << " at " << hit.distance << " m; eye "
        << eye.x << "," << eye.y << "," << eye.z << " body " << body.x << "," << body.y << "," << body.z;
}

}  // namespace
}  // namespace tq::test
