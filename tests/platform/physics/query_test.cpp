/*
 * Casts rays, lines and spheres at small hand-placed scenes and checks which collider they report
 * and at what distance. Tests build their scene through the shared fixture, query the engine's
 * physics world directly, and compare the answer with a distance worked out from the geometry. A
 * box can be hit as soon as it is made, but after its object moves, turns or is scaled, a frame or
 * an explicit transform sync comes before the next query. Table-driven tests take a scene change
 * or a query from each row, and the row's name becomes part of the test name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace tq::test {
namespace {

constexpr Vec3 kOrigin{0.f};
constexpr Vec3 kAlongX{1.f, 0.f, 0.f};

// --- closest ray and layers -------------------------------------------------------

struct LayerCase {
    const char* name;
    LayerMask mask;
    const char* expected;  // nullptr: no hit
};

class RayLayers : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

// Both walls lie on the ray, so a mask that leaves out layer 3 must let the ray pass through the
// near wall and reach the far one at x = 6, not end the search there.
TEST_P(RayLayers, ClosestHitSkipsLayersOutsideTheMask) {
    wall("Near", 2.f, 3);
    wall("Far", 6.f, 20);
    RaycastHit hit;
    bool found = world().raycast(kOrigin, kAlongX, hit, 100.f, GetParam().mask);
    if (!GetParam().expected) {
        EXPECT_FALSE(found);
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(hit.gameObject()->name(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Masks, RayLayers,
                         ::testing::Values(LayerCase{"all", kAllLayers, "Near"},
                                           LayerCase{"nearOnly", layerMask({3}), "Near"},
                                           LayerCase{"farOnly", layerMask({20}), "Far"},
                                           LayerCase{"others", layerMask({0, 10, 11, 13}), nullptr},
                                           LayerCase{"empty", kNoLayers, nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

// A moving body sent somewhere no box can hold (not finite, or farther than
// the world's queries reach) drops out of queries and hides none of its
// neighbours; back in reach, it is hit again.
struct LostPose {
    const char* name;
    Vec3 at;
};
// GoogleTest finds this overload by its name and argument type and prints the case name in failure
// messages; without it the struct would be shown as raw bytes.
void PrintTo(const LostPose& c, std::ostream* os) { *os << c.name; }

class RayLostPose : public PhysicsTest, public ::testing::WithParamInterface<LostPose> {};

// The boxes stand 3 m apart and are 1 m wide, so a ray dropped on one centre can meet only that
// box. A miss on any other index therefore means the lost body disturbed its neighbours. Box 17
// stands at x = 3 * 17 = 51, which is where the end of the test puts it back.
TEST_P(RayLostPose, TheLostBodyHidesNoNeighbour) {
    std::vector<BoxCollider*> row;
    for (int i = 0; i < 40; ++i) {
        BoxCollider& b = box("Row" + std::to_string(i), Vec3(3.f * static_cast<float>(i), 0.f, 5.f),
                             Vec3(1.f));
        // A static collider keeps the pose it has been given, so box 17 has to be a moving one to
        // leave the row and come back.
        b.setStatic(false);
        row.push_back(&b);
    }
    // Steps once with the whole row in place, so that box 17 has a valid pose to leave behind when
    // the bad one arrives.
    frame();
    BoxCollider& lost = *row[17];
    lost.transform().setPosition(GetParam().at);
    frame();
    const Vec3 down(0.f, -1.f, 0.f);
    for (int i = 0; i < 40; ++i) {
        RaycastHit hit;
        const bool found = world().raycast(Vec3(3.f * static_cast<float>(i), 10.f, 5.f), down, hit);
        if (i == 17) {
            EXPECT_FALSE(found) << "the lost body is still hit where it was";
            continue;
        }
        // Fatal, because the next line reads the hit, which means nothing after a miss.
        ASSERT_TRUE(found) << "neighbour " << i << " hidden";
        EXPECT_EQ(hit.collider.get(), row[static_cast<std::size_t>(i)]) << i;
    }
    lost.transform().setPosition(Vec3(51.f, 0.f, 5.f));
    frame();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(51.f, 10.f, 5.f), down, hit));
    EXPECT_EQ(hit.collider.get(), &lost);
}

// Three different ways of being out of reach: NaN makes every ordered comparison false, so a plain
// "farther than" test does not catch it; infinity does compare as farther; 3e7 is an ordinary
// finite number that is merely too distant.
INSTANTIATE_TEST_SUITE_P(
    Poses, RayLostPose,
    ::testing::Values(LostPose{"notANumber", Vec3(std::numeric_limits<float>::quiet_NaN(), 0.f, 5.f)},
                      LostPose{"infinite", Vec3(std::numeric_limits<float>::infinity(), 0.f, 0.f)},
                      LostPose{"farOut", Vec3(3e7f, 0.f, 5.f)}),
    [](const auto& p) { return std::string(p.param.name); });

// Each layer sets the bit of its own number: 1 + 1024 + 2048 + 8192 + 1048576 = 1059841. Layer 31
// takes the top bit, so the mask has to be unsigned.
TEST(LayerMaskTest, NamedLayersGiveTheAgentSearchMask) {
    EXPECT_EQ(layerMask({0, 10, 11, 13, 20}), 1059841u);
    EXPECT_EQ(layerMask({31}), 0x80000000u);
}

TEST_F(PhysicsTest, RayHitRecordsPointNormalDistanceAndOwner) {
    GameObject& animal = engine.createObject("Deer");
    animal.transform().setPosition(Vec3(5.f, 0.f, 0.f));
    // The leg gets no position of its own and stands at its parent's x = 5. Its 2 m box then spans
    // x = 4 to 6, which gives the distance of 4 expected below.
    GameObject& leg = engine.createObject("Leg", &animal.transform());
    auto& c = leg.addComponent<BoxCollider>();
    c.setSize(Vec3(2.f));
    RaycastHit hit;
    // The direction is deliberately not of unit length. Distance is still in metres: 4, not the
    // 4/3 that counting in multiples of the direction would give.
    ASSERT_TRUE(world().raycast(kOrigin, Vec3(3.f, 0.f, 0.f), hit, 50.f));
    EXPECT_NEAR(hit.distance, 4.f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 4.f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);
    EXPECT_EQ(hit.collider.get(), &c);
    EXPECT_EQ(hit.transform(), &leg.transform());
    // A hit names the collider's own object, here the leg; the animal it belongs to is found by
    // going up the hierarchy.
    EXPECT_TRUE(hit.transform()->isChildOf(animal.transform()));

    // The hit outlives the collider it names. After the destroy and a step, its collider and
    // object read as null instead of dangling, so a stored hit has to be checked before use.
    engine.destroy(&leg);
    frame();
    EXPECT_EQ(hit.collider.get(), nullptr);
    EXPECT_EQ(hit.gameObject(), nullptr);
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 50.f));
}

// The near face is at x = 5, so the two lengths fall 0.1 m short of it and 0.1 m beyond it.
TEST_F(PhysicsTest, RayStopsAtMaxDistance) {
    wall("Wall", 5.f);
    RaycastHit hit;
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 4.9f));
    EXPECT_TRUE(world().raycast(kOrigin, kAlongX, hit, 5.1f));
}

// --- triggers in queries ----------------------------------------------------------

struct TriggerCase {
    const char* name;
    // Counts only for queries that ask for Default; Ignore and Collide overrule it, as the last
    // two rows show by pairing each with the opposite world setting.
    bool worldHitsTriggers;
    TriggerHits query;
    const char* expected;
};

class RayTriggers : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {};

// The trigger stands in front of the solid wall, so skipping it must show the rock behind, not a
// miss. The list of all hits has to follow the same rule: two entries when the water counts, one
// when it does not.
TEST_P(RayTriggers, TriggersAreHitAsTheQueryAndWorldSay) {
    wall("Water", 2.f, 4, true);
    wall("Rock", 6.f);
    world().setQueriesHitTriggers(GetParam().worldHitsTriggers);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(kOrigin, kAlongX, hit, 100.f, kAllLayers, GetParam().query));
    EXPECT_EQ(hit.gameObject()->name(), GetParam().expected);
    auto all = world().raycastAll(kOrigin, kAlongX, 100.f, kAllLayers, GetParam().query);
    EXPECT_EQ(all.size(), std::string(GetParam().expected) == "Water" ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RayTriggers,
    ::testing::Values(TriggerCase{"defaultHits", true, TriggerHits::Default, "Water"},
                      TriggerCase{"defaultSkips", false, TriggerHits::Default, "Rock"},
                      TriggerCase{"queryIgnores", true, TriggerHits::Ignore, "Rock"},
                      TriggerCase{"queryCollides", false, TriggerHits::Collide, "Water"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- all hits -----------------------------------------------------------------------

TEST_F(PhysicsTest, AllHitsReportsEachColliderOnTheRayOnce) {
    // Near faces are at x = 2, 5 and 8, on three different layers. The fourth box shares B's x but
    // lies 10 m to the side, so it must not be counted.
    auto& a = wall("A", 2.f);
    auto& b = wall("B", 5.f, 11);
    auto& c = wall("C", 8.f, 13);
    box("Aside", Vec3(5.f, 0.f, 10.f), Vec3(1.f));
    std::vector<RaycastHit> hits;
    ASSERT_EQ(world().raycastAll(kOrigin, kAlongX, hits, 20.f), 3u);
    // Looks each wall up by collider, so the test does not depend on the order of the list. A
    // missing wall gives -1, which fails the distance checks.
    auto distanceTo = [&](const Collider& w) {
        auto it = std::find_if(hits.begin(), hits.end(),
                               [&](const RaycastHit& h) { return h.collider.get() == &w; });
        return it == hits.end() ? -1.f : it->distance;
    };
    EXPECT_NEAR(distanceTo(a), 2.f, 1e-3f);
    EXPECT_NEAR(distanceTo(b), 5.f, 1e-3f);
    EXPECT_NEAR(distanceTo(c), 8.f, 1e-3f);

    // The mask and the length cut the list; the buffer is reused.
    EXPECT_EQ(world().raycastAll(kOrigin, kAlongX, hits, 20.f, layerMask({11, 13})), 2u);
    // Six metres reach the faces at 2 and 5 but not the one at 8.
    EXPECT_EQ(world().raycastAll(kOrigin, kAlongX, hits, 6.f), 2u);
}

// One collider gives one entry even when the ray crosses its surface twice. The ridge is 3 - |x|
// high, so a ray at height 1 enters at x = -2 and leaves at x = 2; the entry point must be the one
// kept.
TEST_F(PhysicsTest, AllHitsGivesTheNearestPointOfAHillCrossedTwice) {
    // A ridge along z: the ray enters its slope, leaves, and crosses nothing else.
    auto map = std::make_shared<Heightmap>(
        Heightmap::fromFunction(21, 21, 1.f, Vec3(-10.f, 0.f, -10.f),
                                [](float x, float) { return std::max(0.f, 3.f - std::fabs(x)); }));
    engine.createObject("Terrain").addComponent<HeightfieldCollider>(map);
    // Starts at x = -8 and ends at x = 8, so both crossings are within its length.
    auto hits = world().raycastAll(Vec3(-8.f, 1.f, 0.5f), kAlongX, 16.f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.x, -2.f, 1e-3f);
}

// --- line and sphere ------------------------------------------------------------------

TEST_F(PhysicsTest, LinecastSeesOnlyWhatLiesBetweenThePoints) {
    wall("Wall", 5.f);
    RaycastHit hit;
    EXPECT_FALSE(world().linecast(kOrigin, Vec3(4.9f, 0.f, 0.f)));
    EXPECT_TRUE(
        world().linecast(kOrigin, Vec3(9.f, 0.f, 0.f), kAllLayers, TriggerHits::Default, &hit));
    EXPECT_NEAR(hit.distance, 5.f, 1e-3f);
    // The same wall seen from behind: it fills x = 5 to 6, so the line from x = 9 meets its far
    // face.
    EXPECT_TRUE(world().linecast(Vec3(9.f, 0.f, 0.f), kOrigin));
    // The wall is on layer 0, so a mask holding only layer 1 sees through it.
    EXPECT_FALSE(world().linecast(kOrigin, Vec3(9.f, 0.f, 0.f), layerMask({1})));
}

// Distance is how far the centre travels, not where the surface touches: 6 - 0.3 = 5.7, while the
// hit point lies on the wall at 6. With a length of 5 the front of the sphere gets only to 5.3, so
// it misses.
TEST_F(PhysicsTest, SphereCastStopsItsSurfaceAtTheWall) {
    wall("Wall", 6.f);
    RaycastHit hit;
    ASSERT_TRUE(world().sphereCast(kOrigin, 0.3f, kAlongX, hit, 10.f));
    EXPECT_NEAR(hit.distance, 5.7f, 0.02f);
    EXPECT_NEAR(hit.point.x, 6.f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);
    EXPECT_FALSE(world().sphereCast(kOrigin, 0.3f, kAlongX, hit, 5.f));
}

// The post's near side is at z = 0.5 - 0.2 = 0.3. A radius of 0.35 reaches it and one of 0.25 does
// not, which pins the sweep to the radius it was given.
TEST_F(PhysicsTest, SphereCastCatchesWhatAThinRayPassesBy) {
    box("Post", Vec3(5.f, 0.f, 0.5f), Vec3(0.4f, 4.f, 0.4f));  // 0.3 m beside the ray
    RaycastHit hit;
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    ASSERT_TRUE(world().sphereCast(kOrigin, 0.35f, kAlongX, hit, 10.f));
    EXPECT_EQ(hit.gameObject()->name(), "Post");
    EXPECT_FALSE(world().sphereCast(kOrigin, 0.25f, kAlongX, hit, 10.f));
}

// The body fills x = -0.3 to 0.7 and so surrounds the start point. The cast must neither report it
// nor stop there, but go on to the wall: 5 - 0.3 = 4.7.
TEST_F(PhysicsTest, SphereCastIgnoresWhatItStartsIn) {
    box("Body", Vec3(0.2f, 0.f, 0.f), Vec3(1.f));
    wall("Wall", 5.f);
    RaycastHit hit;
    ASSERT_TRUE(world().sphereCast(kOrigin, 0.3f, kAlongX, hit, 10.f));
    EXPECT_EQ(hit.gameObject()->name(), "Wall");
    EXPECT_NEAR(hit.distance, 4.7f, 0.02f);
}

// --- bad input ------------------------------------------------------------------------

struct BadQuery {
    const char* name;
    Vec3 origin;
    Vec3 direction;
    float distance;
    LayerMask mask;
};

class BadQueries : public PhysicsTest, public ::testing::WithParamInterface<BadQuery> {};

TEST_P(BadQueries, ReturnNoHit) {
    wall("Wall", 2.f);
    const BadQuery& q = GetParam();
    RaycastHit hit;
    // Starts with one stale entry, so the test can tell that a rejected query empties the caller's
    // list instead of leaving it as it was.
    std::vector<RaycastHit> hits{RaycastHit{}};
    EXPECT_FALSE(world().raycast(q.origin, q.direction, hit, q.distance, q.mask));
    EXPECT_EQ(world().raycastAll(q.origin, q.direction, hits, q.distance, q.mask), 0u);
    EXPECT_TRUE(hits.empty());
    EXPECT_FALSE(world().sphereCast(q.origin, 0.3f, q.direction, hit, q.distance, q.mask));
    // A line has no direction or length of its own, so the bad values reach it through the end
    // point: a zero direction gives a line from a point to itself, and a NaN distance gives a NaN
    // end.
    EXPECT_FALSE(world().linecast(q.origin, q.origin + q.direction * q.distance, q.mask));
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each row spoils one argument and keeps the rest good. With all of them good, the wall 2 m away
// would be hit, so a failing row points to the argument that got through.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadQueries,
    ::testing::Values(BadQuery{"zeroDirection", kOrigin, Vec3(0.f), 10.f, kAllLayers},
                      BadQuery{"nanDirection", kOrigin, Vec3(kNaN, 0.f, 0.f), 10.f, kAllLayers},
                      BadQuery{"nanOrigin", Vec3(0.f, kNaN, 0.f), kAlongX, 10.f, kAllLayers},
                      BadQuery{"infiniteOrigin", Vec3(-kInf, 0.f, 0.f), kAlongX, 10.f, kAllLayers},
                      BadQuery{"nanDistance", kOrigin, kAlongX, kNaN, kAllLayers},
                      BadQuery{"emptyMask", kOrigin, kAlongX, 10.f, kNoLayers}),
    [](const auto& p) { return std::string(p.param.name); });

// A radius of zero does not turn the cast into a plain ray: the wall is well within reach, yet
// nothing is reported.
TEST_F(PhysicsTest, SphereCastWithoutARadiusHitsNothing) {
    wall("Wall", 2.f);
    RaycastHit hit;
    EXPECT_FALSE(world().sphereCast(kOrigin, 0.f, kAlongX, hit, 10.f));
    EXPECT_FALSE(world().sphereCast(kOrigin, kNaN, kAlongX, hit, 10.f));
}

// --- colliders follow their objects -----------------------------------------------------

TEST_F(PhysicsTest, MovingCollidersFollowTheirObjectEachFrame) {
    auto& c = box("Deer", Vec3(5.f, 0.f, 0.f), Vec3(1.f));
    RaycastHit hit;
    c.transform().setPosition(Vec3(5.f, 0.f, 5.f));
    // The step carries the object's new pose into the physics world. The box now spans z = 4.5 to
    // 5.5, so the old ray misses and the one at z = 5 meets its face at x = 4.5.
    frame();
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    ASSERT_TRUE(world().raycast(Vec3(0.f, 0.f, 5.f), kAlongX, hit, 10.f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

    c.transform().setLocalScale(Vec3(3.f));  // scale rebuilds the shape
    c.transform().setPosition(Vec3(5.f, 0.f, 0.f));
    // Brings the poses up to date without running a step. At scale 3 the half size is 1.5, so the
    // face is at 5 - 1.5 = 3.5.
    world().syncTransforms();
    ASSERT_TRUE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
}

TEST_F(PhysicsTest, StaticCollidersTakeTheirPlacedPoseAndThenStay) {
    GameObject& rock = engine.createObject("Rock");
    auto& c = rock.addComponent<BoxCollider>();
    c.setStatic(true);
    rock.transform().setPosition(Vec3(5.f, 0.f, 0.f));  // placed after joining, as builders may
    // The collider joined before its object was placed. The step must take the pose the object has
    // now, which puts the near face at 4.5.
    frame();
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// Whatever happened to a collider before, the step re-poses it by what it is
// now; `act` ends with the box that should stand in the ray's way.
class Follow;
// Follow is declared ahead of this struct because each needs the other: act takes the fixture, and
// the fixture's base class takes this struct as its parameter type.
struct FollowCase {
    const char* name;
    std::function<void(Follow&, BoxCollider&)> act;
    float expectedDistance;  // along +x from `from`; negative: no hit
    Vec3 from{0.f};
};

void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

// The using lines make protected fixture members public, since the act lambdas run outside the
// class and could not reach them otherwise.
class Follow : public PhysicsTest, public ::testing::WithParamInterface<FollowCase> {
  public:
    using PhysicsTest::box;
    using PhysicsTest::engine;
    using PhysicsTest::frame;
};

TEST_P(Follow, StepPosesTheColliderByWhatItIsNow) {
    auto& c = box("Deer", Vec3(5.f, 0.f, 0.f), Vec3(1.f));
    // Settles the box at x = 5 before the history starts. A box whose later changes were missed
    // would therefore read 4.5.
    frame();
    GetParam().act(*this, c);
    RaycastHit hit;
    bool found = world().raycast(GetParam().from, kAlongX, hit, 20.f);
    if (GetParam().expectedDistance < 0.f) {
        EXPECT_FALSE(found) << hit.distance;
        return;
    }
    ASSERT_TRUE(found);
    EXPECT_NEAR(hit.distance, GetParam().expectedDistance, 1e-3f);
}

// Unless turned or resized, the box has a half size of 0.5, so a row ending with it at x = 7
// expects 6.5. Every row steps after its last change, because the ray is cast straight after act
// returns.
INSTANTIATE_TEST_SUITE_P(
    Histories, Follow,
    ::testing::Values(
        FollowCase{"stillForAWhileThenMovedAgain",
                   [](Follow& f, BoxCollider& c) {
                       // Lets the box rest for a few steps, so the move that follows has to be
                       // noticed on a collider that had stopped changing.
                       for (int i = 0; i < 3; ++i) f.frame();
                       c.transform().setPosition(Vec3(7.f, 0.f, 0.f));
                       f.frame();
                   },
                   6.5f},
        FollowCase{"movedEveryFrameThenStopped",
                   [](Follow& f, BoxCollider& c) {
                       for (float x : {6.f, 8.f, 3.f}) {
                           c.transform().setPosition(Vec3(x, 0.f, 0.f));
                           f.frame();
                       }
                       // A step without any move must keep the last pose, x = 3, and not fall back
                       // to an earlier one.
                       f.frame();
                   },
                   2.5f},
        FollowCase{"turnedOnly",
                   [](Follow& f, BoxCollider& c) {
                       c.setSize(Vec3(1.f, 1.f, 3.f));
                       f.frame();
                       // Only the rotation changes, so comparing positions would not be enough to
                       // notice it. Half of the 3 m side now points at the ray: 5 - 1.5 = 3.5.
                       c.transform().setEulerAngles(Vec3(0.f, 90.f, 0.f));  // long side on x
                       f.frame();
                   },
                   3.5f},
        FollowCase{"madeMovingAfterJoiningAsStatic",
                   [](Follow& f, BoxCollider& c) {
                       // Switched off while the flag changes, so that it joins again as static;
                       // clearing the flag later must be enough to have it followed to x = 7.
                       c.setEnabled(false);
                       c.setStatic(true);
                       c.setEnabled(true);
                       f.frame();
                       c.setStatic(false);
                       c.transform().setPosition(Vec3(7.f, 0.f, 0.f));
                       f.frame();
                   },
                   6.5f},
        FollowCase{"madeStaticAfterMoving",  // static ones stay where they were posed
                   [](Follow& f, BoxCollider& c) {
                       // It was already posed at x = 5 by the first step, so the move to 7 is not
                       // taken up and the ray still reads 4.5.
                       c.setStatic(true);
                       c.transform().setPosition(Vec3(7.f, 0.f, 0.f));
                       f.frame();
                   },
                   4.5f},
        FollowCase{"switchedOffMovedAndOnAgain",
                   [](Follow& f, BoxCollider& c) {
                       c.setEnabled(false);
                       c.transform().setPosition(Vec3(7.f, 0.f, 0.f));
                       f.frame();
                       c.setEnabled(true);
                       f.frame();
                       // A second move after rejoining: the collider must be followed again, not
                       // just posed once on its return.
                       c.transform().setPosition(Vec3(8.f, 0.f, 0.f));
                       f.frame();
                   },
                   7.5f},
        FollowCase{"aNewColliderInTheSlotOfADestroyedOne",
                   [](Follow& f, BoxCollider& c) {
                       f.engine.destroy(&c.gameObject());
                       // Lets the old box leave before the new one is made, so the newcomer can
                       // take its place. It must then be followed from 9 to 7 by its own pose,
                       // whatever was kept for the old one.
                       f.frame();
                       auto& next = f.box("Next", Vec3(9.f, 0.f, 0.f), Vec3(1.f));
                       f.frame();
                       next.transform().setPosition(Vec3(7.f, 0.f, 0.f));
                       f.frame();
                   },
                   6.5f},
        // Small moves stay inside the bounds the broadphase holds; the ray
        // still meets the box exactly where it is.
        FollowCase{"nudgedTowardsTheRay",
                   [](Follow& f, BoxCollider& c) {
                       c.transform().setPosition(Vec3(4.95f, 0.f, 0.f));
                       f.frame();
                   },
                   4.45f},
        FollowCase{"slidSidewaysPastItsOldBounds",
                   [](Follow& f, BoxCollider& c) {
                       // The box now spans z = -0.1 to 0.9. The ray at z = 0.85 lies inside that
                       // but outside the old -0.5 to 0.5, so it hits only if the bounds moved too.
                       c.transform().setPosition(Vec3(5.f, 0.f, 0.4f));
                       f.frame();
                   },
                   4.5f, Vec3(0.f, 0.f, 0.85f)},
        FollowCase{"slidJustClearOfTheRay",
                   [](Follow& f, BoxCollider& c) {
                       // The box now starts at z = 0.05, just beside the ray at z = 0. Its old
                       // bounds did contain the ray, so a test against stale or widened bounds
                       // alone would report a false hit.
                       c.transform().setPosition(Vec3(5.f, 0.f, 0.55f));
                       f.frame();
                   },
                   -1.f},
        FollowCase{"swayedManyTimesThenTurnedSideways",
                   [](Follow& f, BoxCollider& c) {
                       // Many small tilts of at most 3 degrees come before the large turn, which
                       // must still be taken up in full.
                       for (int i = 0; i < 40; ++i) {
                           c.transform().setEulerAngles(Vec3(3.f * std::sin(0.3f * i), 0.f, 0.f));
                           f.frame();
                       }
                       // Turns a vertical edge towards the ray. Half the diagonal of a 1 m square
                       // is sqrt(0.5), about 0.707, so the hit comes at about 4.293 instead of
                       // 4.5.
                       c.transform().setEulerAngles(Vec3(0.f, 45.f, 0.f));
                       f.frame();
                   },
                   5.f - std::sqrt(0.5f)},
        FollowCase{"farAwayAndBack",
                   [](Follow& f, BoxCollider& c) {
                       c.transform().setPosition(Vec3(500.f, 0.f, 0.f));
                       f.frame();
                       c.transform().setPosition(Vec3(6.f, 0.f, 0.f));
                       f.frame();
                   },
                   5.5f},
        FollowCase{"aStaticOneJoiningWhileOthersMove",
                   [](Follow& f, BoxCollider& c) {
                       GameObject& rock = f.engine.createObject("Rock");
                       // Joins as static before it is placed, in the same frame as the other box
                       // moves away. The step must pose both: the rock at x = 3 is then the nearer
                       // one, giving 2.5.
                       rock.addComponent<BoxCollider>().setStatic(true);
                       rock.transform().setPosition(Vec3(3.f, 0.f, 0.f));
                       c.transform().setPosition(Vec3(9.f, 0.f, 0.f));
                       f.frame();
                   },
                   2.5f}),
    [](const auto& p) { return std::string(p.param.name); });

// No step runs between the changes and the rays: switching a collider or its object off or on must
// show in the very next query. A hidden object's collider also leaves the world's count.
TEST_F(PhysicsTest, DisabledOrHiddenCollidersAreNotHit) {
    auto& c = wall("Wall", 2.f);
    RaycastHit hit;
    c.setEnabled(false);
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    c.setEnabled(true);
    EXPECT_TRUE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    c.gameObject().setActive(false);
    EXPECT_FALSE(world().raycast(kOrigin, kAlongX, hit, 10.f));
    EXPECT_EQ(world().colliderCount(), 0u);
}

// --- shapes -------------------------------------------------------------------------

struct ShapeCase {
    const char* name;
    std::function<void(GameObject&)> make;
    float expectedDistance;  // down from y = 10 at (0.2, 0.3)
};

class Shapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

// The ray comes down off centre, so a round shape must give the height of its curve at that spot
// and not of its top. The normal must point back up at the ray.
TEST_P(Shapes, RayDownFindsTheSurface) {
    GameObject& o = engine.createObject("Shape");
    GetParam().make(o);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast(Vec3(0.2f, 10.f, 0.3f), Vec3(0.f, -1.f, 0.f), hit, 20.f));
    EXPECT_NEAR(hit.distance, GetParam().expectedDistance, 0.01f);
    EXPECT_GT(hit.normal.y, 0.5f);
}

// The sphere has radius 1 after scaling, so its surface is at sqrt(0.87), about 0.933. The
// capsule's upper cap is centred at y = 1.5 and adds sqrt(0.12), about 0.346. The triangle lies at
// 1 in an object raised by 2, so the ray travels 7. The heightfield is a plane based at y = 1, so
// no interpolation error enters: 1.175 high, 8.825 down.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Shapes,
    ::testing::Values(
        ShapeCase{"box", [](GameObject& o) { o.addComponent<BoxCollider>().setSize(Vec3(2.f)); },
                  9.f},
        ShapeCase{"scaledSphere",
                  [](GameObject& o) {
                      o.transform().setLocalScale(Vec3(2.f));
                      o.addComponent<SphereCollider>();  // radius 0.5 at scale 2
                  },
                  10.f - std::sqrt(1.f - 0.2f * 0.2f - 0.3f * 0.3f)},
        ShapeCase{"capsule",
                  [](GameObject& o) {
                      auto& c = o.addComponent<CapsuleCollider>();
                      c.setCenter(Vec3(0.f, 1.f, 0.f));
                  },
                  10.f - (1.5f + std::sqrt(0.25f - 0.2f * 0.2f - 0.3f * 0.3f))},
        ShapeCase{"mesh",
                  [](GameObject& o) {
                      auto m = std::make_shared<TriangleMesh>();
                      // This order of corners makes the face normal point up, towards the ray.
                      m->vertices = {{-1, 1, -1}, {-1, 1, 3}, {3, 1, -1}};
                      m->indices = {0, 1, 2};
                      o.transform().setPosition(Vec3(0.f, 2.f, 0.f));
                      o.addComponent<MeshCollider>(m);
                  },
                  7.f},
        ShapeCase{"heightfield",
                  [](GameObject& o) {
                      auto map = std::make_shared<Heightmap>(Heightmap::fromFunction(
                          9, 9, 0.5f, Vec3(-2.f, 1.f, -2.f),
                          [](float x, float z) { return 0.5f * x + 0.25f * z; }));
                      o.addComponent<HeightfieldCollider>(map);
                  },
                  10.f - (1.f + 0.5f * 0.2f + 0.25f * 0.3f)}),
    [](const auto& p) { return std::string(p.param.name); });

// Physics and game code read the same height grid, so a hit and a sample at one spot have to
// agree. The grid is not square and is offset on all three axes, so swapped axes or a lost offset
// would show.
TEST_F(PhysicsTest, HeightfieldAgreesWithTheSharedGrid) {
    auto map = std::make_shared<Heightmap>(Heightmap::fromFunction(
        33, 17, 2.f, Vec3(-30.f, -4.f, 10.f),
        [](float x, float z) { return 3.f * std::sin(x * 0.2f) + std::cos(z * 0.3f); }));
    engine.createObject("Terrain").addComponent<HeightfieldCollider>(map);
    for (float x : {-29.f, -11.3f, 0.f, 17.9f})
        for (float z : {10.5f, 23.f, 41.f}) {
            RaycastHit hit;
            ASSERT_TRUE(world().raycast(Vec3(x, 50.f, z), Vec3(0.f, -1.f, 0.f), hit, 100.f));
            // Bilinear and triangle interpolation differ inside a cell.
            EXPECT_NEAR(hit.point.y, map->sample(x, z), 0.35f) << x << ", " << z;
        }
}

// A mesh collider without a mesh and a heightfield without a map are allowed: they add nothing to
// hit, and the world must still step with them present.
TEST_F(PhysicsTest, EmptyShapesJoinNothing) {
    engine.createObject("Nothing").addComponent<MeshCollider>();
    engine.createObject("NoGround").addComponent<HeightfieldCollider>();
    RaycastHit hit;
    EXPECT_FALSE(world().raycast(Vec3(0.f, 5.f, 0.f), Vec3(0.f, -1.f, 0.f), hit, 10.f));
    frame();
}

}  // namespace
}  // namespace tq::test
