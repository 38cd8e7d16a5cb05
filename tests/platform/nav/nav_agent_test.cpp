#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "nav_fixture.h"

namespace tq::test {
namespace {

float yawOf(const Transform& t) {
    Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

class NavAgentTest : public NavTest {
  protected:
    void SetUp() override { yard(); }
};

// --- reaching a destination -------------------------------------------------------

struct WalkCase {
    const char* name;
    float speed;
    float acceleration;
    float distance;
};

class NavWalk : public NavAgentTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(NavWalk, ArrivesInTheTimeItsSpeedAndAccelerationAllow) {
    const WalkCase& c = GetParam();
    NavAgent& a = agent("Deer", Vec3(3.f, 0.f, -10.f));
    a.speed = c.speed;
    a.acceleration = c.acceleration;
    ASSERT_TRUE(a.isOnNavMesh());
    Vec3 goal(3.f, 0.f, -10.f + c.distance);
    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_TRUE(a.hasPath());
    EXPECT_NEAR(a.remainingDistance(), c.distance, 0.3f);

    // Speeding up to and braking from top speed each cost v / 2a extra.
    float ideal = c.distance / c.speed + c.speed / c.acceleration;
    float t = timeToArrive(a, ideal * 2.f);
    ASSERT_GT(t, 0.f) << "never arrived";
    EXPECT_GT(t, (c.distance - 0.1f) / c.speed);
    EXPECT_NEAR(t, ideal, 0.15f * ideal + 0.2f);
    EXPECT_LT(glm::distance(a.transform().position(), goal), 0.15f);
    EXPECT_FALSE(a.hasPath());
    EXPECT_FLOAT_EQ(a.remainingDistance(), 0.f);
    EXPECT_NEAR(yawOf(a.transform()), 0.f, 2.f);  // faces its way, +z

    run(0.5f);  // and stays
    EXPECT_LT(glm::distance(a.transform().position(), goal), 0.15f);
}

INSTANTIATE_TEST_SUITE_P(Gaits, NavWalk,
                         ::testing::Values(WalkCase{"walk", 1.f, 8.f, 6.f},
                                           WalkCase{"trot", 3.5f, 8.f, 14.f},
                                           WalkCase{"run", 6.f, 60.f, 18.f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavAgentTest, WalksAroundTheWallNotThroughIt) {
    NavAgent& a = agent("Deer", Vec3(-4.f, 0.f, 0.f));
    a.speed = 4.f;
    ASSERT_TRUE(a.setDestination(Vec3(4.f, 0.f, 0.f)));
    float t = 0.f;
    for (; t < 15.f && a.hasPath(); t += kDt) {
        engine.step(kDt);
        Vec3 p = a.transform().position();
        ASSERT_FALSE(std::fabs(p.x) < 0.5f + a.radius * 0.5f && std::fabs(p.z) < 6.f)
            << p.x << ", " << p.z;
    }
    EXPECT_FALSE(a.hasPath());
    EXPECT_NEAR(a.transform().position().x, 4.f, 0.2f);
    EXPECT_GT(t, 2.f * std::sqrt(16.f + 36.f) / 4.f);
}

TEST_F(NavAgentTest, StopsShortByItsStoppingDistance) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -10.f));
    a.stoppingDistance = 2.f;
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 0.f)));
    ASSERT_GT(timeToArrive(a, 10.f), 0.f);
    run(1.f);
    EXPECT_NEAR(glm::distance(a.transform().position(), Vec3(5.f, 0.f, 0.f)), 2.f, 0.35f);
}

TEST_F(NavAgentTest, TurnsNoFasterThanItsAngularSpeed) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -5.f));
    a.angularSpeed = 90.f;
    a.acceleration = 100.f;
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, -12.f)));  // straight behind: 180 degrees
    float before = yawOf(a.transform());
    run(1.f);
    float turned = std::fabs(math::deltaAngle(before, yawOf(a.transform())));
    EXPECT_GT(turned, 60.f);
    EXPECT_LT(turned, 92.f);
}

TEST_F(NavAgentTest, AStoppedAgentBrakesAndKeepsItsPath) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -10.f));
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 10.f)));
    run(1.f);
    a.isStopped = true;
    run(1.f);
    Vec3 held = a.transform().position();
    run(1.f);
    EXPECT_LT(glm::distance(a.transform().position(), held), 0.01f);
    EXPECT_LT(glm::length(a.velocity()), 0.01f);
    EXPECT_TRUE(a.hasPath());
    a.isStopped = false;
    EXPECT_GT(timeToArrive(a, 10.f), 0.f);
    EXPECT_NEAR(a.transform().position().z, 10.f, 0.2f);
}

TEST_F(NavAgentTest, ResetPathHaltsIt) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -10.f));
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 10.f)));
    run(1.f);
    a.resetPath();
    EXPECT_FALSE(a.hasPath());
    run(1.5f);
    Vec3 held = a.transform().position();
    run(0.5f);
    EXPECT_LT(glm::distance(a.transform().position(), held), 0.01f);
    EXPECT_LT(held.z, 0.f);
}

// --- unreachable and off the mesh --------------------------------------------------------

TEST_F(NavAgentTest, ThePathIsPendingUntilTheCrowdHasTheWholeWay) {
    NavAgent& a = agent("Deer", Vec3(-5.f, 0.f, 0.f));
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 0.f)));  // round the wall
    EXPECT_TRUE(a.hasPath());
    EXPECT_TRUE(a.pathPending());
    for (int i = 0; i < 30 && a.pathPending(); ++i) engine.step(kDt);
    EXPECT_FALSE(a.pathPending());
    EXPECT_TRUE(a.hasPath());
    // The whole way rounds an end of the wall (z = +-6).
    EXPECT_GT(a.remainingDistance(), 2.f * std::sqrt(25.f + 36.f) - 1.f);
}

TEST_F(NavAgentTest, AnUnreachableDestinationLeavesNoPath) {
    solid("Island", Vec3(40.f, -0.5f, 0.f), Vec3(10.f, 1.f, 10.f));
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, 0.f));
    for (Vec3 target : {Vec3(40.f, 0.f, 0.f), Vec3(5.f, 50.f, 0.f),
                        Vec3(std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f)}) {
        EXPECT_FALSE(a.setDestination(target));
        EXPECT_FALSE(a.hasPath());
        EXPECT_FALSE(a.pathPending());
    }
    run(1.f);
    EXPECT_LT(glm::distance(a.transform().position(), Vec3(5.f, 0.f, 0.f)), 0.05f);

    // A reachable order after a failed one still walks; a failed one stops it.
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 10.f)));
    run(0.5f);
    EXPECT_FALSE(a.setDestination(Vec3(40.f, 0.f, 0.f)));
    run(1.5f);
    Vec3 held = a.transform().position();
    run(0.5f);
    EXPECT_LT(glm::distance(a.transform().position(), held), 0.01f);
}

TEST_F(NavAgentTest, AnAgentFarFromTheMeshStaysOff) {
    NavAgent& a = agent("Eagle", Vec3(5.f, 10.f, 0.f));
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.setDestination(Vec3(5.f, 0.f, 5.f)));
    run(0.5f);
    EXPECT_EQ(a.transform().position(), Vec3(5.f, 10.f, 0.f));
    EXPECT_EQ(nav().agentCount(), 0u);
}

TEST_F(NavAgentTest, EnablingAgainPlacesItOnTheNearestMeshPoint) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, 0.f));
    a.setEnabled(false);
    EXPECT_FALSE(a.isOnNavMesh());
    a.transform().setPosition(Vec3(5.3f, 1.2f, 0.4f));
    a.setEnabled(true);
    ASSERT_TRUE(a.isOnNavMesh());
    Vec3 p = a.transform().position();
    EXPECT_NEAR(p.x, 5.3f, 0.05f);
    EXPECT_NEAR(p.z, 0.4f, 0.05f);
    EXPECT_NEAR(p.y, 0.f, 0.05f);

    a.setEnabled(false);
    a.placementDistance = 1.f;
    a.transform().setPosition(Vec3(5.f, 3.f, 0.f));
    a.setEnabled(true);
    EXPECT_FALSE(a.isOnNavMesh());  // beyond its search distance
}

TEST_F(NavAgentTest, EnabledAgainWhereItStoodAfterTheMeshChangedItStandsOnTheNewMesh) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, 0.f));
    ASSERT_TRUE(a.isOnNavMesh());
    const Vec3 stood = a.transform().position();
    a.setEnabled(false);
    // A low platform now covers the spot (the ground under it has no
    // headroom left), and then nothing does.
    BoxCollider& deck = solid("Deck", Vec3(5.f, 0.4f, 0.f), Vec3(4.f, 0.8f, 4.f));
    nav().bake();
    a.transform().setPosition(stood);
    a.setEnabled(true);
    ASSERT_TRUE(a.isOnNavMesh());
    EXPECT_NEAR(a.transform().position().y, 0.8f, 0.1f);

    a.setEnabled(false);
    engine.destroyImmediate(&deck.gameObject());
    nav().bake();
    a.transform().setPosition(stood);
    a.setEnabled(true);
    ASSERT_TRUE(a.isOnNavMesh());
    EXPECT_EQ(a.transform().position(), stood);
}

// An agent disabled and enabled again where it stands goes on exactly as
// one placed there afresh: a deer stands by the wall while a runner passes
// close by, then walks along the wall, in two like yards. In the second,
// another agent takes the deer's slot and leaves before the deer comes back,
// so that nothing of the deer's own stay carries over.
struct ReplaceCase {
    const char* name;
    float radiusAfter;  // the deer's radius from the moment it is back
};
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class NavReplace : public ::testing::TestWithParam<ReplaceCase> {
  protected:
    struct Yard : NavTest {
        using NavTest::agent;
        using NavTest::engine;
        using NavTest::kDt;
        using NavTest::yard;
        void TestBody() override {}
    };
    // The deer's positions, frame by frame, after it is back.
    static std::vector<Vec3> run(bool intruder, float radiusAfter) {
        Yard y;
        y.yard();
        NavAgent& deer = y.agent("Deer", Vec3(1.3f, 0.f, 0.f));
        NavAgent& runner = y.agent("Runner", Vec3(2.2f, 0.f, -8.f));
        for (int i = 0; i < 6; ++i) y.engine.step(Yard::kDt);
        deer.setEnabled(false);
        if (intruder) y.agent("Intruder", Vec3(9.f, 0.f, 9.f)).setEnabled(false);
        deer.setEnabled(true);
        deer.radius = radiusAfter;
        EXPECT_TRUE(runner.setDestination(Vec3(2.2f, 0.f, 8.f)));
        std::vector<Vec3> seen;
        for (int i = 0; i < 360; ++i) {
            if (i == 120) {
                EXPECT_TRUE(deer.setDestination(Vec3(1.3f, 0.f, 5.f)));
            }
            y.engine.step(Yard::kDt);
            seen.push_back(deer.transform().position());
        }
        return seen;
    }
};

TEST_P(NavReplace, GoesOnAsOnePlacedAfresh) {
    const std::vector<Vec3> back = run(false, GetParam().radiusAfter);
    const std::vector<Vec3> afresh = run(true, GetParam().radiusAfter);
    ASSERT_EQ(back.size(), afresh.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], afresh[i]) << "frame " << i;
    EXPECT_NEAR(back.back().z, 5.f, 0.3f);  // and it did walk
}

INSTANTIATE_TEST_SUITE_P(Cases, NavReplace,
                         ::testing::Values(ReplaceCase{"sameRadius", 0.5f},
                                           ReplaceCase{"widerReach", 1.5f},
                                           ReplaceCase{"narrowerReach", 0.3f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavAgentTest, MovedByHandItWalksOnFromThere) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -10.f));
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 10.f)));
    run(0.5f);
    a.transform().setPosition(Vec3(8.f, 0.f, 5.f));
    run(kDt);
    EXPECT_NEAR(a.transform().position().x, 8.f, 0.2f);
    EXPECT_TRUE(a.hasPath());
    ASSERT_GT(timeToArrive(a, 10.f), 0.f);
    EXPECT_NEAR(a.transform().position().z, 10.f, 0.2f);
}

TEST_F(NavAgentTest, TimeScaleZeroFreezesAgents) {
    NavAgent& a = agent("Deer", Vec3(5.f, 0.f, -10.f));
    ASSERT_TRUE(a.setDestination(Vec3(5.f, 0.f, 10.f)));
    run(0.5f);
    engine.time().setTimeScale(0.0);
    Vec3 held = a.transform().position();
    run(0.5f);
    EXPECT_EQ(a.transform().position(), held);
}

// --- crowds ---------------------------------------------------------------------------

TEST_F(NavAgentTest, AgentsSentToOnePointDoNotStack) {
    std::vector<NavAgent*> herd;
    for (int i = 0; i < 8; ++i) {
        NavAgent& a = agent("Deer" + std::to_string(i),
                            Vec3(4.f + (i % 4) * 2.f, 0.f, -10.f + (i / 4) * 2.f));
        a.radius = 0.5f;
        herd.push_back(&a);
    }
    for (NavAgent* a : herd) ASSERT_TRUE(a->setDestination(Vec3(7.f, 0.f, 6.f)));
    run(12.f);
    float closest = 1e9f;
    for (std::size_t i = 0; i < herd.size(); ++i) {
        Vec3 p = herd[i]->transform().position();
        EXPECT_LT(glm::distance(p, Vec3(7.f, 0.f, 6.f)), 3.5f) << herd[i]->gameObject().name();
        for (std::size_t j = i + 1; j < herd.size(); ++j)
            closest = std::min(closest, glm::distance(p, herd[j]->transform().position()));
    }
    EXPECT_GT(closest, 0.7f);  // two radii would touch at 1.0
}

TEST_F(NavAgentTest, CrossingAgentsPassEachOther) {
    NavAgent& a = agent("A", Vec3(3.f, 0.f, -8.f));
    NavAgent& b = agent("B", Vec3(3.f, 0.f, 8.f));
    ASSERT_TRUE(a.setDestination(Vec3(3.f, 0.f, 8.f)));
    ASSERT_TRUE(b.setDestination(Vec3(3.f, 0.f, -8.f)));
    float closest = 1e9f;
    for (float t = 0.f; t < 10.f; t += kDt) {
        engine.step(kDt);
        closest =
            std::min(closest, glm::distance(a.transform().position(), b.transform().position()));
    }
    EXPECT_GT(closest, 0.8f);
    EXPECT_NEAR(a.transform().position().z, 8.f, 0.3f);
    EXPECT_NEAR(b.transform().position().z, -8.f, 0.3f);
}

TEST_F(NavAgentTest, ManyAgentsGrowTheCrowd) {
    std::vector<NavAgent*> herd;
    for (int i = 0; i < 150; ++i)
        herd.push_back(&agent("D", Vec3(-14.f + (i % 15) * 2.f, 0.f, -14.f + (i / 15) * 0.9f)));
    EXPECT_EQ(nav().agentCount(), 150u);
    for (NavAgent* a : herd) EXPECT_TRUE(a->isOnNavMesh());
    ASSERT_TRUE(herd.back()->setDestination(Vec3(10.f, 0.f, 10.f)));
    run(0.5f);
    EXPECT_TRUE(herd.back()->hasPath());
}

// A herd beyond the room the level said it needs: each time the crowd is
// full it is made again with twice the room, whether the herd comes in one
// frame or one a frame, and every agent stands on the mesh. The capacities
// are those the crowd passes through as 300 agents arrive.
struct ArrivalCase {
    const char* name;
    bool frameBetween;
    std::vector<std::size_t> capacities;
};
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class CrowdGrowth : public NavAgentTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(CrowdGrowth, FollowsHowTheHerdArrives) {
    const ArrivalCase& c = GetParam();
    auto log = std::make_shared<CaptureSink>();
    engine.log().addSink(log);
    std::vector<std::size_t> seen;  // from the first agent in, which makes the crowd
    std::vector<NavAgent*> herd;
    for (int i = 0; i < 300; ++i) {
        herd.push_back(&agent("D", Vec3(-14.f + static_cast<float>(i % 20) * 1.4f, 0.f,
                                         -14.f + static_cast<float>(i / 20) * 1.9f)));
        if (seen.empty() || nav().crowdCapacity() != seen.back())
            seen.push_back(nav().crowdCapacity());
        if (c.frameBetween) engine.step(kDt);
    }
    EXPECT_EQ(seen, c.capacities);
    EXPECT_EQ(nav().agentCount(), herd.size());
    for (std::size_t i = 0; i < herd.size(); ++i) EXPECT_TRUE(herd[i]->isOnNavMesh()) << i;
    EXPECT_TRUE(log->contains("navigation crowd full at 256 agents; made again for 512"));
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, CrowdGrowth,
    ::testing::Values(ArrivalCase{"allInOneFrame", false, {64, 128, 256, 512}},
                      ArrivalCase{"oneAFrame", true, {64, 128, 256, 512}}),
    [](const auto& p) { return std::string(p.param.name); });

// The crowd is made once as the level loads, with room for every agent the
// level holds and for what its parts that bring agents later say they
// bring; the herd then comes without the crowd being made again.
struct LevelCrowdCase {
    const char* name;
    int placed;   // agents the level's builder places
    int brought;  // what its spawning part says it brings
    std::size_t slots;
};
void PrintTo(const LevelCrowdCase& c, std::ostream* os) { *os << c.name; }

class LevelCrowd : public NavTest, public ::testing::WithParamInterface<LevelCrowdCase> {
  protected:
    struct Spawner : Component, CrowdDemand {
        int most = 0;
        int crowdAgents() const override { return most; }
    };
    static Vec3 spot(int i) {
        return Vec3(-14.f + static_cast<float>(i % 20) * 1.4f, 0.f,
                    -14.f + static_cast<float>(i / 20) * 1.9f);
    }
};

TEST_P(LevelCrowd, IsSizedOnceForWhatTheLevelHoldsAndBrings) {
    const LevelCrowdCase& c = GetParam();
    engine.registerScene("Herd", 7, [&](Engine& e) {
        NavWorld::of(e);
        yard();
        for (int i = 0; i < c.placed; ++i) {
            GameObject& d = e.createObject("Placed");
            d.transform().setPosition(spot(i));
            d.addComponent<NavAgent>();
        }
        e.createObject("Spawner").addComponent<Spawner>().most = c.brought;
    });
    ASSERT_TRUE(engine.loadSceneNow("Herd"));
    EXPECT_EQ(nav().crowdCapacity(), c.slots);
    EXPECT_EQ(nav().agentCount(), static_cast<std::size_t>(c.placed));
    for (int i = 0; i < c.brought; ++i) {
        agent("Brought", spot(c.placed + i));
        ASSERT_EQ(nav().crowdCapacity(), c.slots) << "after newcomer " << i;
    }
    EXPECT_EQ(nav().agentCount(), static_cast<std::size_t>(c.placed + c.brought));
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCrowd,
                         ::testing::Values(LevelCrowdCase{"aFewAnimals", 5, 3, 64},
                                           LevelCrowdCase{"placedHerd", 150, 0, 150},
                                           LevelCrowdCase{"placedAndBrought", 90, 60, 150}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- crowd slots ------------------------------------------------------------------------

// Agents come and go in the order given: "+3" enables agent 3 (making it the
// first time), "-3" disables it, "x3" destroys it. Each stands on its own spot.
struct SlotCase {
    const char* name;
    std::string ops;
};
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

std::string churnPastTheFirstCrowd() {
    // Seventy in, every third out as we go, then more in: holes and growth
    // at once.
    std::string ops;
    for (int i = 0; i < 70; ++i) {
        ops += "+" + std::to_string(i) + " ";
        if (i % 3 == 2) ops += "-" + std::to_string(i - 1) + " ";
        if (i % 10 == 9) ops += "x" + std::to_string(i - 9) + " ";
    }
    for (int i = 70; i < 100; ++i) ops += "+" + std::to_string(i) + " ";
    for (int i = 1; i < 70; i += 3) ops += "+" + std::to_string(i) + " ";
    return ops;
}

class CrowdSlots : public NavAgentTest, public ::testing::WithParamInterface<SlotCase> {
  protected:
    static Vec3 spot(int i) {
        return Vec3(2.f + static_cast<float>(i % 7) * 2.f, 0.f,
                    -12.f + static_cast<float>(i / 7) * 1.7f);
    }
};

TEST_P(CrowdSlots, EveryAgentKeepsItsOwnPlaceInTheCrowd) {
    std::map<int, NavAgent*> made;
    std::set<int> on;
    std::istringstream ops(GetParam().ops);
    for (std::string op; ops >> op;) {
        const int i = std::stoi(op.substr(1));
        ASSERT_LT(i, 105);
        if (op[0] == '+') {
            if (!made.count(i))
                made[i] = &agent("A" + std::to_string(i), spot(i));
            else
                made[i]->setEnabled(true);
            on.insert(i);
        } else if (op[0] == '-') {
            made.at(i)->setEnabled(false);
            on.erase(i);
        } else {
            engine.destroyImmediate(&made.at(i)->gameObject());
            made.erase(i);
            on.erase(i);
        }
        ASSERT_EQ(nav().agentCount(), on.size()) << "after " << op;
    }
    // Two agents on one crowd slot would be moved to the same place.
    engine.step(kDt);
    for (int i : on) {
        NavAgent& a = *made.at(i);
        ASSERT_TRUE(a.isOnNavMesh()) << i;
        EXPECT_LT(glm::distance(a.transform().position(), spot(i)), 0.05f) << i;
    }
    // And each walks its own way (neighbours 1.7 m apart; the crowd's
    // avoidance may keep one a little short).
    for (int i : on) ASSERT_TRUE(made.at(i)->setDestination(spot(i) + Vec3(0.f, 0.f, 1.f))) << i;
    run(1.5f);
    for (int i : on)
        EXPECT_LT(glm::distance(made.at(i)->transform().position(), spot(i) + Vec3(0.f, 0.f, 1.f)),
                  0.5f)
            << i;
}

INSTANTIATE_TEST_SUITE_P(
    Orders, CrowdSlots,
    ::testing::Values(SlotCase{"freedMiddleSlotReused", "+0 +1 +2 -1 +3"},
                      SlotCase{"lowestFreeSlotsFirst", "+0 +1 +2 +3 -2 -0 +4 +5 +6"},
                      SlotCase{"backInAfterOthersTookItsSlot", "+0 -0 +1 +0 +2 -1 +1"},
                      SlotCase{"destroyedLeaveTheirSlots", "+0 +1 +2 x1 +3 x0 x3 +4 +5"},
                      SlotCase{"churnPastTheFirstCrowd", churnPastTheFirstCrowd()}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(NavAgentTest, ANewcomerInAFreedSlotStartsAtRest) {
    NavAgent& runner = agent("Runner", Vec3(4.f, 0.f, -10.f));
    ASSERT_TRUE(runner.setDestination(Vec3(4.f, 0.f, 10.f)));
    run(0.5f);
    ASSERT_GT(glm::length(runner.velocity()), 1.f);
    runner.setEnabled(false);

    NavAgent& newcomer = agent("Newcomer", Vec3(10.f, 0.f, 5.f));
    ASSERT_TRUE(newcomer.isOnNavMesh());
    EXPECT_FALSE(newcomer.hasPath());
    EXPECT_EQ(newcomer.velocity(), Vec3(0.f));
    run(0.5f);
    EXPECT_LT(glm::distance(newcomer.transform().position(), Vec3(10.f, 0.f, 5.f)), 0.01f);
    EXPECT_EQ(newcomer.remainingDistance(), 0.f);
}

TEST_F(NavAgentTest, WalkersGoOnWhenTheCrowdIsMadeAgain) {
    // Walkers well apart from each other and from the newcomers, so that
    // nobody's separation pushes them off their line.
    std::vector<NavAgent*> walkers;
    for (float x : {5.f, 12.f}) {
        NavAgent& w = agent("Walker", Vec3(x, 0.f, -12.f));
        ASSERT_TRUE(w.setDestination(Vec3(x, 0.f, 12.f)));
        walkers.push_back(&w);
    }
    run(0.5f);
    struct Seen {
        Vec3 position, velocity;
        float remaining;
    };
    std::vector<Seen> before;
    for (NavAgent* w : walkers)
        before.push_back({w->transform().position(), w->velocity(), w->remainingDistance()});
    ASSERT_GT(glm::length(before[0].velocity), 1.f);

    // Far more newcomers than the crowd has room for, between two frames:
    // the walkers stand where they were, still on their way, and set out
    // again from rest.
    for (int i = 0; i < 80; ++i)
        agent("Newcomer", Vec3(-14.f + static_cast<float>(i % 10) * 1.4f, 0.f,
                               -13.f + static_cast<float>(i / 10) * 3.f));
    ASSERT_EQ(nav().agentCount(), 82u);
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        NavAgent& w = *walkers[i];
        EXPECT_TRUE(w.hasPath()) << i;
        EXPECT_LT(glm::distance(w.transform().position(), before[i].position), 0.01f) << i;
        EXPECT_EQ(w.velocity(), Vec3(0.f)) << i;
        EXPECT_NEAR(w.remainingDistance(), before[i].remaining, 0.05f) << i;
    }
    for (NavAgent* w : walkers) {
        ASSERT_GT(timeToArrive(*w, 15.f), 0.f);
        EXPECT_NEAR(w->transform().position().z, 12.f, 0.2f);
    }
}

// Room made ahead for a herd: before the mesh exists, while agents walk
// (the crowd is made again; walkers stay where they are, on their way), or
// less than there is already. The crowd then holds the herd without being
// made again, and walkers arrive.
struct ReserveCase {
    const char* name;
    bool walkersFirst;  // two agents walk before the reservation
    int reserve;
    std::size_t slots;  // the crowd's, from the reservation on
};
void PrintTo(const ReserveCase& c, std::ostream* os) { *os << c.name; }

class CrowdReserve : public NavAgentTest, public ::testing::WithParamInterface<ReserveCase> {};

TEST_P(CrowdReserve, HoldsTheHerdWithoutGrowing) {
    const ReserveCase& c = GetParam();
    std::vector<NavAgent*> walkers;
    if (c.walkersFirst) {
        for (float x : {5.f, 12.f}) {
            NavAgent& w = agent("Walker", Vec3(x, 0.f, -12.f));
            ASSERT_TRUE(w.setDestination(Vec3(x, 0.f, 12.f)));
            walkers.push_back(&w);
        }
        run(0.5f);
    }
    std::vector<Vec3> at;
    for (NavAgent* w : walkers) at.push_back(w->transform().position());
    nav().reserveAgents(c.reserve);
    if (c.walkersFirst) {
        EXPECT_EQ(nav().crowdCapacity(), c.slots);
    }
    for (std::size_t i = 0; i < walkers.size(); ++i) {
        EXPECT_TRUE(walkers[i]->hasPath()) << i;
        EXPECT_LT(glm::distance(walkers[i]->transform().position(), at[i]), 0.01f) << i;
    }
    const int herd = std::min(c.reserve, 280) - static_cast<int>(walkers.size());
    std::vector<NavAgent*> newcomers;
    for (int i = 0; i < herd; ++i) {
        newcomers.push_back(&agent("Newcomer", Vec3(-14.f + static_cast<float>(i % 20) * 0.7f, 0.f,
                                                     -14.f + static_cast<float>(i / 20) * 2.f)));
        // From the first one in, not reached by doubling along the way.
        ASSERT_EQ(nav().crowdCapacity(), c.slots) << "after newcomer " << i;
    }
    EXPECT_EQ(nav().agentCount(), walkers.size() + newcomers.size());
    for (NavAgent* a : newcomers) EXPECT_TRUE(a->isOnNavMesh());
    for (NavAgent* w : walkers) {
        ASSERT_GT(timeToArrive(*w, 15.f), 0.f);
        EXPECT_NEAR(w->transform().position().z, 12.f, 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    When, CrowdReserve,
    ::testing::Values(ReserveCase{"beforeTheMeshExists", false, 300, 300},
                      ReserveCase{"whileWalkersWalk", true, 300, 300},
                      ReserveCase{"lessThanThereIs", true, 10, 64}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
