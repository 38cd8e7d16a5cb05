/*
 * Checks how the NpcRoster keeps its list of agents and what follows from changes to it. Agents
 * made through the fixture enter the list on creation, and each unregistration ends with a test
 * for an empty list, which calls the mission controller that belongs to the scene's build index. A
 * roster must therefore exist before its animals, and controllers are made before the roster. The
 * last group checks which listed agents MoveFollowingNpcs sends to a point.
 */
#include "combat/combat_fixture.h"

namespace tq::test {
namespace {

// --- the mission hooks, by build index ---------------------------------------

struct HookCase {
    int buildIndex;
    int survivalCompletes;  // calls reaching the build-index-4 controller
    int huntCompletes;      // calls reaching the build-index-5 controller
};

using Roster = CombatTest;

class RosterHooks : public CombatTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(RosterHooks, OnlyTheRemovalThatEmptiesTheListCallsTheActiveScenesController) {
    enterScene(GetParam().buildIndex);
    // Both controllers exist in every case, so a call to the wrong one shows up as well as a
    // missing call.
    FakeController& survival = controller(4);
    FakeController& hunt = controller(5);
    NpcRoster& r = roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    NpcAgent& b = animal("B", Vec3(2.f, 0.f, 5.f));
    ASSERT_EQ(r.count(), 2u);

    r.UnregisterNPC(a);
    EXPECT_EQ(survival.completes + hunt.completes, 0) << "one animal is still alive";
    r.UnregisterNPC(b);
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(survival.completes, GetParam().survivalCompletes);
    EXPECT_EQ(hunt.completes, GetParam().huntCompletes);
}

// Index 4 reaches only the first controller and index 5 only the second. Index 3 empties its list
// in the same way and reaches neither.
INSTANTIATE_TEST_SUITE_P(BuildIndex, RosterHooks,
                         ::testing::Values(HookCase{4, 1, 0}, HookCase{5, 0, 1}, HookCase{3, 0, 0}),
                         [](const auto& p) { return "index" + std::to_string(p.param.buildIndex); });

TEST_F(Roster, EmptyAtCreationIsNotWonUntilAnUnregistrationThatRemovesNothing) {
    enterScene(5);
    FakeController& hunt = controller(5);
    NpcRoster& r = roster();
    frames(3);
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(hunt.completes, 0);

    // An agent that never entered this roster: nothing removed, the list is empty.
    GameObject& stray = engine.createObject("Stray");
    auto& agent = stray.addComponent<RecordingAgent>();
    // Emptying the list by hand makes sure the next call finds nothing to remove, whatever adding
    // the component did to the list.
    r.npcs.clear();
    r.UnregisterNPC(agent);
    EXPECT_EQ(hunt.completes, 1);
    r.UnregisterNPC(agent);
    EXPECT_EQ(hunt.completes, 2) << "every unregistration runs the emptiness test";
}

TEST_F(Roster, RemovingAnAbsentAgentFromAListThatStaysFullCallsNothing) {
    enterScene(5);
    FakeController& hunt = controller(5);
    NpcRoster& r = roster();
    animal("Kept", Vec3(0.f, 0.f, 5.f));
    NpcAgent& gone = animal("Gone", Vec3(3.f, 0.f, 5.f));
    r.UnregisterNPC(gone);
    // The second call removes nothing, and the agent still listed keeps the emptiness test from
    // passing.
    r.UnregisterNPC(gone);
    EXPECT_EQ(r.count(), 1u);
    EXPECT_EQ(hunt.completes, 0);
}

TEST_F(Roster, AMissionSceneWithoutControllerLogsOnceAndNeverCrashes) {
    enterScene(5);
    NpcRoster& r = roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    EXPECT_FALSE(r.missionController);
    r.UnregisterNPC(a);
    // Both calls end with an empty list and no controller to tell, yet only the first may write to
    // the log.
    r.UnregisterNPC(a);
    EXPECT_EQ(logLines->count("no mission controller"), 1u);
}

TEST_F(Roster, AgentsEnterOnceEachInCreationOrder) {
    enterScene(5);
    NpcRoster& r = roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    NpcAgent& b = animal("B", Vec3(1.f, 0.f, 5.f));
    // The agent is already listed from its creation, so this call must leave both the count and
    // the order alone.
    r.RegisterNPC(a);
    ASSERT_EQ(r.count(), 2u);
    EXPECT_EQ(r.npcs[0].get(), &a);
    EXPECT_EQ(r.npcs[1].get(), &b);
    EXPECT_EQ(a.NpcRosterComponent.get(), &r);
}

TEST_F(Roster, ADuplicateIsRefusedAfterRemovalsAndChangesMadeToTheListDirectly) {
    enterScene(5);
    NpcRoster& r = roster();
    NpcAgent& a = animal("A", Vec3(0.f, 0.f, 5.f));
    NpcAgent& b = animal("B", Vec3(1.f, 0.f, 5.f));
    NpcAgent& c = animal("C", Vec3(2.f, 0.f, 5.f));

    // Out and back in: once, at the end.
    r.UnregisterNPC(b);
    // Coming back appends, so the order becomes A, C, B. The repeated call finds B listed and is
    // refused.
    r.RegisterNPC(b);
    r.RegisterNPC(b);
    ASSERT_EQ(r.npcs.size(), 3u);
    EXPECT_EQ(r.npcs[2].get(), &b);

    // The list emptied and refilled by hand: what it holds now is what counts.
    r.npcs.clear();
    r.RegisterNPC(c);
    // This entry bypasses RegisterNPC, so a separate record of registered agents would not know
    // about it. The duplicate check has to agree with the list itself.
    r.npcs.emplace_back(&a);
    r.RegisterNPC(a);
    r.RegisterNPC(c);
    ASSERT_EQ(r.npcs.size(), 2u);
    EXPECT_EQ(r.npcs[0].get(), &c);
    EXPECT_EQ(r.npcs[1].get(), &a);
    EXPECT_TRUE(r.contains(a));
    EXPECT_FALSE(r.contains(b));

    // A destroyed agent's entry does not keep a newcomer out.
    engine.destroy(&c.gameObject());
    frames(1);
    NpcAgent& d = animal("D", Vec3(3.f, 0.f, 5.f));
    EXPECT_TRUE(r.contains(d));
    // The two counted are A and D; the destroyed C no longer counts.
    EXPECT_EQ(r.count(), 2u);
}

// --- the follower move --------------------------------------------------------

struct FollowerCase {
    const char* name;
    bool leadPlayer;
    int faction;
    bool following;
    bool ordered;
    bool moved;
};

// An agent is sent when it is not led by a guide, has faction 1, and is either following or
// already under a move order.
class FollowerMove : public CombatTest, public ::testing::WithParamInterface<FollowerCase> {};

TEST_P(FollowerMove, SendsOnlyUnledFriendlyFollowersRunning) {
    enterScene(5);
    NpcRoster& r = roster();
    const FollowerCase& c = GetParam();
    auto& npc = animal<RecordingAgent>("Npc", Vec3(0.f, 0.f, 5.f));
    npc.leadPlayer = c.leadPlayer;
    npc.factionNum = c.faction;
    npc.followPlayer = c.following;
    npc.orderedMove = c.ordered;

    const Vec3 point(10.f, 0.f, 20.f);
    r.MoveFollowingNpcs(point);
    EXPECT_EQ(npc.moves, c.moved ? 1 : 0);
    if (c.moved) {
        EXPECT_EQ(npc.lastMove, point);
        EXPECT_TRUE(npc.lastRun);
        EXPECT_FALSE(npc.followPlayer);
        // The order replaces following. Since an ordered agent also qualifies, as the "ordered"
        // case shows, a later call can send the same agent on to another point.
        EXPECT_TRUE(npc.orderedMove);
    } else {
        EXPECT_EQ(npc.followPlayer, c.following);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Agents, FollowerMove,
    ::testing::Values(FollowerCase{"follower", false, 1, true, false, true},
                      FollowerCase{"ordered", false, 1, false, true, true},
                      FollowerCase{"idleFriend", false, 1, false, false, false},
                      FollowerCase{"ledByGuide", true, 1, true, false, false},
                      FollowerCase{"hostile", false, 2, true, false, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
