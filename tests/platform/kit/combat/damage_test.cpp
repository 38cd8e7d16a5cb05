/*
 * Tests how animals take damage, turn on the player, die and are spawned. A shared fixture sets up
 * a scene with a mission controller, a roster, an armed player and two animals; the tests then hit
 * an animal's receiver and check the effects on its agent, its animator, the roster and the
 * controller's win count. The spawn tests add a spawn point whose factory builds a counting agent,
 * and run a frame to let it spawn. Wins depend on the roster becoming empty, so the number of
 * living animals matters to each test that checks completions.
 */
#include <limits>

#include "combat/combat_fixture.h"
#include "platform/kit/npc_spawn_point.h"
#include "platform/kit/waypoint_route.h"

namespace tq::test {
namespace {

class Damage : public CombatTest {
  protected:
    void SetUp() override {
        // The scene comes first, and the controller gets the same build index, 5.
        enterScene(5);
        hunt = &controller(5);
        r = &roster();
        armed = player(mainCamera());
        // The camera is at the origin looking along +z, so the deer stands 10 m straight ahead.
        // With the second animal the roster starts at two, and one death does not end the mission.
        deer = &animal<RecordingAgent>("Deer", Vec3(0.f, 0.f, 10.f), 100.f);
        other = &animal("Other", Vec3(5.f, 0.f, 10.f), 100.f);
        receiver = deer->gameObject().getComponent<DamageReceiver>();
    }
    GameObject& playerObject() { return armed.vitals->gameObject(); }

    FakeController* hunt = nullptr;
    NpcRoster* r = nullptr;
    kit::ArmedPlayer armed;
    RecordingAgent* deer = nullptr;
    NpcAgent* other = nullptr;
    DamageReceiver* receiver = nullptr;
};

// Built outside a scene batch, the receiver is created before the agent
// that it belongs to exists; its death must still leave the roster.
TEST_F(Damage, AgentAddedAfterItsReceiverStillLeavesTheRosterAtDeath) {
    GameObject& late = engine.createObject("Late");
    DamageReceiver& hp = late.addComponent<DamageReceiver>();
    hp.hitPoints = 10.f;
    NpcAgent& agent = late.addComponent<NpcAgent>();
    ASSERT_TRUE(r->contains(agent));
    // 50 damage against 10 hit points kills in one hit, with no attacker given.
    hp.ApplyDamage(50.f, {0, 0, 1}, {}, nullptr);
    EXPECT_TRUE(hp.dead);
    EXPECT_FALSE(r->contains(agent));
}

// --- turning on the player ----------------------------------------------------

struct TurnCase {
    const char* name;
    float hitPointsBefore;  // of 100 at creation
    bool damaged;
    bool huntPlayer;
    bool attackerKnown;
    bool explosion;
    bool ignoreFriendlyFire;
    bool turns;
};

class TurnRule : public Damage, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnRule, AWoundedAgentHitByAKnownAttackerTurnsOnThePlayer) {
    const TurnCase& c = GetParam();
    receiver->hitPoints = c.hitPointsBefore;
    deer->damaged = c.damaged;
    deer->huntPlayer = c.huntPlayer;
    deer->ignoreFriendlyFire = c.ignoreFriendlyFire;
    // Gives the agent another animal as its target first, so a switch to the player and an
    // unchanged target can be told apart.
    deer->TargetAIComponent = other;
    deer->target = &other->gameObject();
    // Moves the clock on, so that attackedTime is compared with the time of the hit and not the
    // time of setup.
    frames(3);

    receiver->ApplyDamage(5.f, Vec3(0.f, 0.f, 1.f), Vec3(0.f),
                          c.attackerKnown ? &playerObject() : nullptr, c.explosion);
    EXPECT_FLOAT_EQ(receiver->hitPoints, c.hitPointsBefore - 5.f);
    EXPECT_FLOAT_EQ(deer->attackedTime, static_cast<float>(engine.time().time));
    EXPECT_EQ(receiver->lastHitWasExplosion, c.explosion);
    if (c.turns) {
        EXPECT_EQ(deer->target.get(), &playerObject());
        // A quarter of the 1.8 height the fixture gives the player's capsule, which is 0.45.
        EXPECT_FLOAT_EQ(deer->targetEyeHeight, 0.25f * 1.8f);
        EXPECT_TRUE(deer->playerAttacked);
        EXPECT_FALSE(deer->TargetAIComponent);
        EXPECT_TRUE(deer->damaged);
    } else {
        EXPECT_EQ(deer->target.get(), &other->gameObject());
        EXPECT_EQ(deer->TargetAIComponent.get(), other);
        EXPECT_FALSE(deer->playerAttacked);
        // A hit that does not turn the agent leaves the flag as the case set it: true for
        // alreadyDamaged, false for the others.
        EXPECT_EQ(deer->damaged, c.damaged);
    }
}

// The limit is strict: with a hit of 5, 64.9 turns the agent and 65 does not. The last five cases
// start at 30 hit points, well under the limit, and each changes one flag, so that flag alone must
// be what stops the turn. The names become part of the test names, so they have to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Hits, TurnRule,
    ::testing::Values(
        TurnCase{"wounded", 60.f, false, false, true, false, false, true},
        TurnCase{"justBelowTheThreshold", 64.9f, false, false, true, false, false, true},
        TurnCase{"atTheThreshold", 65.f, false, false, true, false, false, false},
        TurnCase{"healthy", 100.f, false, false, true, false, false, false},
        TurnCase{"alreadyDamaged", 30.f, true, false, true, false, false, false},
        TurnCase{"hunter", 30.f, false, true, true, false, false, false},
        TurnCase{"unknownAttacker", 30.f, false, false, false, false, false, false},
        TurnCase{"explosion", 30.f, false, false, true, true, false, false},
        TurnCase{"ignoresFriendlyFire", 30.f, false, false, true, false, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Damage, NanAndNegativeDamageAreIgnored) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.f}) {
        receiver->ApplyDamage(bad, Vec3(0.f), Vec3(0.f), &playerObject());
        EXPECT_FLOAT_EQ(receiver->hitPoints, 100.f);
    }
    // A refused hit must not record a time either, so the value from before the hits is still
    // there.
    EXPECT_DOUBLE_EQ(receiver->lastHitTime, -16.0);
}

// --- death --------------------------------------------------------------------

TEST_F(Damage, DeathSetsTheAnimatorLeavesTheRosterAndStopsEverySequence) {
    Animator* anim = deer->gameObject().getComponent<Animator>();
    // Raised beforehand so that finding them false later proves that death cleared them.
    anim->setBool("Attacking", true);
    anim->setBool("Walk", true);
    anim->setBool("Run", true);
    // The wait is far longer than the test, so just the death can end this sequence. The lambda
    // captures nothing on purpose: the closure is gone after this statement while the coroutine is
    // still suspended, and a capture would dangle.
    const SequenceId running = deer->startSequence([]() -> Sequence { co_await wait(100.0); }());
    ASSERT_TRUE(deer->sequenceRunning(running));

    // Exactly the 100 hit points the deer has, so reaching zero is enough to die.
    receiver->ApplyDamage(100.f, Vec3(0.f), Vec3(0.f), &playerObject());
    EXPECT_TRUE(receiver->dead);
    EXPECT_TRUE(anim->getBool("Dead"));
    for (const char* p : {"Attacking", "Idle", "Walk", "Run"}) EXPECT_FALSE(anim->getBool(p)) << p;
    EXPECT_FALSE(r->contains(*deer));
    EXPECT_EQ(r->count(), 1u);
    EXPECT_FALSE(deer->sequenceRunning(running));
    EXPECT_EQ(hunt->completes, 0) << "another animal is alive";

    // The dead take no more hits and never leave the roster twice.
    receiver->ApplyDamage(10.f, Vec3(0.f), Vec3(0.f), &playerObject());
    EXPECT_FLOAT_EQ(receiver->hitPoints, 0.f);

    other->gameObject().getComponent<DamageReceiver>()->ApplyDamage(500.f, Vec3(0.f), Vec3(0.f),
                                                                    nullptr);
    // The last death completes the mission within the call, with no frame run in between, and
    // without a known attacker.
    EXPECT_EQ(hunt->completes, 1);
}

TEST_F(Damage, TheAnimatorOnASeparateModelNodeIsTheOneSet) {
    GameObject& model = engine.createObject("Model", &deer->transform());
    auto& modelAnim = model.addComponent<Animator>(animalController());
    // Points the agent at the child's animator, although the deer's own object has one as well.
    deer->objectWithAnims = &model;
    receiver->Die();
    EXPECT_TRUE(modelAnim.getBool("Dead"));
}

// --- spawn points -------------------------------------------------------------

// Counts spawn sequences and what enabling saw of `spawned`.
class CountingAgent : public RecordingAgent {
  public:
    // Not a coroutine itself: it counts as soon as it is called and hands back the base class's
    // sequence, so the count does not depend on that sequence being resumed.
    Sequence SpawnNPC() override {
        ++spawnSequences;
        return RecordingAgent::SpawnNPC();
    }
    void onEnable() override {
        // Copied before the base class runs, so it shows what was already wired at the moment of
        // enabling.
        spawnedAtEnabling = spawned;
        RecordingAgent::onEnable();
    }
    void leave() { leaveAtCreation(); }
    int spawnSequences = 0;
    bool spawnedAtEnabling = false;
};

class Spawning : public Damage {
  protected:
    NpcSpawnPoint& spawnPoint(bool hunts) {
        // Holds back creation until the end of the function, so the spawn point comes to life with
        // its route, counts and factory already set.
        Engine::Batch batch(engine);
        GameObject& routeObj = engine.createObject("Route");
        for (int i = 0; i < 3; ++i) {
            GameObject& wp =
                engine.createObject("Waypoint" + std::to_string(i), &routeObj.transform());
            // Places the waypoints at x = 0, 10 and 20, all at z = 30, so the position an agent is
            // sent to tells which one was picked.
            wp.transform().setPosition(Vec3(10.f * static_cast<float>(i), 0.f, 30.f));
        }
        route = &routeObj.addComponent<WaypointRoute>();
        GameObject& o = engine.createObject("Spawn");
        o.transform().setPosition(Vec3(-20.f, 0.f, 20.f));
        auto& sp = o.addComponent<NpcSpawnPoint>();
        sp.huntPlayer = hunts;
        sp.waypointRoute = route;
        sp.firstWaypoint = 1;
        sp.spawnAtStart = 1;
        // Captures the fixture and overwrites made on each spawn, so made refers to the newest
        // agent. The agent has 40 hit points.
        sp.npcFactory = [this](Engine&, const Vec3& position, const Quat&) -> NpcAgent* {
            made = &animal<CountingAgent>("Spawned", position, 40.f);
            return made;
        };
        return sp;
    }
    WaypointRoute* route = nullptr;
    CountingAgent* made = nullptr;
};

TEST_F(Spawning, TheSpawnedAgentCarriesTheSpawnPointsOrdersAndRunsToItsWaypoint) {
    NpcSpawnPoint& sp = spawnPoint(false);
    frames(1);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->transform().position(), Vec3(-20.f, 0.f, 20.f));
    EXPECT_EQ(made->SpawnPointComponent.get(), &sp);
    EXPECT_TRUE(made->spawned);
    EXPECT_FALSE(made->huntPlayer);
    EXPECT_EQ(made->waypointRoute.get(), route);
    EXPECT_EQ(made->firstWaypoint, 1);
    EXPECT_FALSE(made->standWatch);
    EXPECT_FALSE(made->walkOnPatrol);
    ASSERT_EQ(made->moves, 1);
    // firstWaypoint is 1, which selects the second waypoint, at x = 10.
    EXPECT_EQ(made->lastMove, Vec3(10.f, 0.f, 30.f))
        << "the first-waypoint number as a zero-based index";
    EXPECT_TRUE(made->lastRun);
    EXPECT_TRUE(r->contains(*made));
}

TEST_F(Spawning, AHuntingSpawnPointSendsItsAgentAtThePlayer) {
    spawnPoint(true);
    frames(1);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->huntPlayer);
    EXPECT_EQ(made->lastMove, playerObject().transform().position());
}

TEST_F(Spawning, ASpawnedAgentRunsOneSpawnSequenceStartedByItsSpawnPoint) {
    NpcSpawnPoint& sp = spawnPoint(false);
    frames(1);
    ASSERT_TRUE(made);
    // The spawn point gets the agent only when the factory returns it, so enabling has to wait
    // until after that for the flag to be seen.
    EXPECT_TRUE(made->spawnedAtEnabling) << "the agent came to life before the spawn point wired it";
    EXPECT_EQ(made->spawnSequences, 1);
    // A later spawn, made in the middle of play, the same.
    sp.maxLiving = 2;
    // Kept because the next spawn overwrites made. The limit of two living agents leaves room for
    // the second one while the first is alive.
    CountingAgent* first = made;
    ASSERT_TRUE(sp.SpawnNpc());
    EXPECT_NE(made, first);
    EXPECT_EQ(made->spawnSequences, 1);
}

TEST_F(Spawning, AnAgentLeavingAtCreationLeavesRosterAndSpawnPointAndTheEmptyLevelIsWon) {
    NpcSpawnPoint& sp = spawnPoint(false);
    frames(1);
    ASSERT_TRUE(made);
    // The deer, the other animal and the spawned agent.
    ASSERT_EQ(r->count(), 3u);
    // The scene's other two go without dying: the count leaves them out at once.
    engine.destroy(&deer->gameObject());
    engine.destroy(&other->gameObject());
    frames(1);
    ASSERT_EQ(r->count(), 1u);
    ASSERT_EQ(r->npcs.size(), 3u) << "gone entries wait for the next removal";
    // Taken as a baseline, so the checks below measure just the win caused by the agent leaving.
    const int before = hunt->completes;
    // Roster and spawn point drop the agent at once, but the win comes a frame later, unlike a
    // death by damage, which completes the mission inside the call.
    made->leave();
    EXPECT_EQ(r->count(), 0u);
    EXPECT_FALSE(r->contains(*made));
    EXPECT_TRUE(sp.spawnedNpcs.empty());
    EXPECT_EQ(hunt->completes, before) << "the emptiness test waits for the roster's update";
    frames(1);
    EXPECT_EQ(hunt->completes, before + 1);
    frames(3);
    EXPECT_EQ(hunt->completes, before + 1) << "won once";
    EXPECT_TRUE(sp.spawnedNpcs.empty()) << "a removed agent is not made again";
}

TEST_F(Spawning, ADeadSpawnedAgentIsForgottenByItsSpawnPoint) {
    NpcSpawnPoint& sp = spawnPoint(false);
    frames(1);
    ASSERT_EQ(sp.living(), 1);
    // Matches the 40 hit points from the factory. The spawn point's list must be updated within
    // the call, since no frame runs before the checks.
    made->gameObject().getComponent<DamageReceiver>()->ApplyDamage(40.f, Vec3(0.f), Vec3(0.f),
                                                                   nullptr);
    EXPECT_EQ(sp.living(), 0);
    EXPECT_TRUE(sp.spawnedNpcs.empty());
}

}  // namespace
}  // namespace tq::test
