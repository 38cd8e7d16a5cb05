// The broadphase tree: whatever order bodies come, move and go in, a box or
// ray query reports exactly the bodies whose boxes it meets, as a plain scan
// of every box does.
#include <gtest/gtest.h>

#include <LinearMath/btAabbUtil2.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "platform/physics/bounds_tree.h"

namespace tq::test {
namespace {

// The test's own record of a body. Its corners must stay equal to what the tree was last told,
// because the plain scan reads them as the truth.
struct Body {
    btVector3 lo, hi;
    btBroadphaseProxy* proxy = nullptr;  // null: gone
    bool finite = true;
};

// Gathers the proxies a query reports. A set would swallow a second report of the same proxy, so
// the result of each insert is checked as well.
struct Collect : btBroadphaseAabbCallback {
    std::set<const btBroadphaseProxy*> found;
    bool process(const btBroadphaseProxy* p) override {
        EXPECT_TRUE(found.insert(p).second) << "reported twice";
        return true;
    }
};

// Fills in what Bullet's ray test reads: the inverse direction, a sign for each axis and the
// length. An axis without motion gets a very large number in place of a division by zero. From (0,
// 0, 0) to (3, 0, 4) the direction is (0.6, 0, 0.8) and m_lambda_max is 5. The two points must
// differ, or there is no direction to normalize.
struct RayCollect : btBroadphaseRayCallback {
    RayCollect(const btVector3& from, const btVector3& to) {
        btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.f ? BT_LARGE_FLOAT : 1.f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.f;
        }
        m_lambda_max = dir.dot(to - from);
    }
    std::set<const btBroadphaseProxy*> found;
    bool process(const btBroadphaseProxy* p) override {
        EXPECT_TRUE(found.insert(p).second) << "reported twice";
        return true;
    }
};

// What happens to the bodies, in order.
enum class Order { Scattered, InARow, HalfLeaveThenMore, AllMove, Rebuilt, LeaveAllThenBack };
struct TreeCase {
    const char* name;
    Order order;
    // Not counting the wide ground box that comes first, so a case of 1 starts with two boxes in
    // the tree.
    int bodies;
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreeQueries : public ::testing::TestWithParam<TreeCase> {
  protected:
    // w is half the width, and the box stands on y = 0 with a height of 2w: w = 0.2 gives a box
    // 0.4 m wide and 0.4 m high.
    void add(float x, float z, float w = 1.f) {
        Body b{btVector3(x - w, 0.f, z - w), btVector3(x + w, 2.f * w, z + w)};
        b.proxy = tree.createProxy(b.lo, b.hi, 0, &b, 1, -1, nullptr);
        bodies.push_back(b);
    }
    // The entry stays in the list with a null proxy, so the indices of the others do not shift. A
    // body already gone must not be removed again.
    void remove(Body& b) {
        tree.destroyProxy(b.proxy, nullptr);
        b.proxy = nullptr;
    }
    // Moves the record and the tree's box together; if one were left behind, the scan and the tree
    // would disagree. The body must still have its proxy.
    void move(Body& b, const btVector3& by) {
        b.lo += by;
        b.hi += by;
        tree.setAabb(b.proxy, b.lo, b.hi, nullptr);
    }

    // Every query of a grid of boxes and a fan of rays agrees with a scan.
    void expectQueriesAgree() {
        // The structure is checked first, since a query through broken links could fail in ways
        // that say little about the cause.
        ASSERT_TRUE(tree.consistent());
        std::size_t live = 0;
        for (const Body& b : bodies) live += b.proxy != nullptr;
        EXPECT_EQ(tree.leafCount(), live);
        // A fixed seed repeats the same queries on each run, so the query number in a failure
        // message leads back to the same box or ray.
        std::mt19937 rnd(11);
        std::uniform_real_distribution<float> at(-120.f, 120.f), size(0.f, 30.f);
        for (int q = 0; q < 60; ++q) {
            btVector3 lo(at(rnd), -1.f, at(rnd));
            btVector3 hi = lo + btVector3(size(rnd), 3.f, size(rnd));
            Collect got;
            tree.aabbTest(lo, hi, got);
            std::set<const btBroadphaseProxy*> want;
            for (const Body& b : bodies)
                if (b.proxy && TestAabbAgainstAabb2(lo, hi, b.lo, b.hi)) want.insert(b.proxy);
            EXPECT_EQ(got.found, want) << "box query " << q;

            // The rays run low, from y = 1 down to 0.5, so height matters too: they pass above a
            // body 0.4 m high even when they cross it seen from above, and can meet one 2 m high.
            btVector3 from(at(rnd), 1.f, at(rnd)), to(at(rnd), 0.5f, at(rnd));
            RayCollect ray(from, to);
            tree.rayTest(from, to, ray);
            std::set<const btBroadphaseProxy*> wantRay;
            for (const Body& b : bodies) {
                if (!b.proxy) continue;
                // btRayAabb2 picks a corner by the ray's sign on each axis, so the low corner has
                // to come first.
                const btVector3 bounds[2] = {b.lo, b.hi};
                btScalar tmin = 1.f;
                if (btRayAabb2(from, ray.m_rayDirectionInverse, ray.m_signs, bounds, tmin, 0.f,
                               ray.m_lambda_max))
                    wantRay.insert(b.proxy);
            }
            EXPECT_EQ(ray.found, wantRay) << "ray " << q;
        }
    }

    BoundsTree tree;
    std::vector<Body> bodies;
};

TEST_P(TreeQueries, FindExactlyTheBoxesAScanFinds) {
    const TreeCase& c = GetParam();
    bodies.reserve(static_cast<std::size_t>(c.bodies) * 2);
    std::mt19937 rnd(5);
    std::uniform_real_distribution<float> at(-140.f, 140.f), width(0.2f, 3.f);
    add(0.f, 0.f, 150.f);  // the ground under everything
    for (int i = 0; i < c.bodies; ++i) {
        // Neighbours in the row are 0.1 m apart and 1 m wide, so each overlaps several others, and
        // they arrive sorted along x, the order in which a tree without balancing grows lopsided.
        if (c.order == Order::InARow)
            add(-140.f + 0.1f * static_cast<float>(i), 0.f, 0.5f);
        else
            add(at(rnd), at(rnd), width(rnd));
    }
    switch (c.order) {
        case Order::Scattered:
        case Order::InARow:
            break;
        case Order::HalfLeaveThenMore:
            // Starts at 1 to keep the ground, which is entry 0. With 600 bodies there are 601
            // entries: 300 leave, 200 come, and 501 are live at the end.
            for (std::size_t i = 1; i < bodies.size(); i += 2) remove(bodies[i]);
            for (int i = 0; i < c.bodies / 3; ++i) add(at(rnd), at(rnd), width(rnd));
            break;
        case Order::AllMove:
            // Each round shifts every box, the ground included, by up to 14 m along x and z, so
            // the boxes drift well away from where they were inserted.
            for (int round = 0; round < 3; ++round)
                for (Body& b : bodies) move(b, btVector3(at(rnd) * 0.1f, 0.f, at(rnd) * 0.1f));
            break;
        case Order::Rebuilt:
            // Entry 0 is among those removed, so the ground goes too. The rebuild then works on a
            // tree with gaps, and the adds and moves after it show that a rebuilt tree still takes
            // changes.
            for (std::size_t i = 0; i < bodies.size(); i += 3) remove(bodies[i]);
            tree.rebuild();
            for (int i = 0; i < 20; ++i) add(at(rnd), at(rnd), width(rnd));
            // Some of these entries were removed above and have no proxy to move.
            for (std::size_t i = 1; i < bodies.size(); i += 5)
                if (bodies[i].proxy) move(bodies[i], btVector3(3.f, 0.f, -2.f));
            break;
        case Order::LeaveAllThenBack:
            // Empties the tree down to its last body, the ground included, and then fills it
            // again; the ground does not return, so only the newcomers are live.
            for (Body& b : bodies) remove(b);
            EXPECT_EQ(tree.leafCount(), 0u);
            EXPECT_EQ(tree.depth(), 0);
            for (int i = 0; i < c.bodies; ++i) add(at(rnd), at(rnd), width(rnd));
            break;
    }
    expectQueriesAgree();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, TreeQueries,
    ::testing::Values(TreeCase{"one", Order::Scattered, 1},
                      TreeCase{"scattered", Order::Scattered, 600},
                      TreeCase{"inARow", Order::InARow, 300},
                      TreeCase{"halfLeaveThenMoreCome", Order::HalfLeaveThenMore, 600},
                      TreeCase{"allMove", Order::AllMove, 400},
                      TreeCase{"rebuiltThenChanged", Order::Rebuilt, 600},
                      TreeCase{"allLeaveThenOthersCome", Order::LeaveAllThenBack, 300}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(BoundsTree, RebuildBalancesARowThatCameInOrder) {
    BoundsTree tree;
    for (int i = 0; i < 1024; ++i) {
        const float x = static_cast<float>(i);
        tree.createProxy(btVector3(x, 0.f, 0.f), btVector3(x + 0.5f, 1.f, 1.f), 0, nullptr, 1, -1,
                         nullptr);
    }
    tree.rebuild();
    EXPECT_EQ(tree.depth(), 11);  // 1,024 bodies: ten levels of halving, then the bodies
    EXPECT_TRUE(tree.consistent());
}

TEST(BoundsTree, ABoxThatIsNotFiniteIsOutOfQueriesUntilItIsAgain) {
    BoundsTree tree;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    btBroadphaseProxy* near =
        tree.createProxy(btVector3(0, 0, 0), btVector3(1, 1, 1), 0, nullptr, 1, -1, nullptr);
    // A box with a NaN corner still gets a proxy, but no leaf: leafCount() below is 2 for three
    // proxies. The proxy can be given a proper box later or destroyed like the others.
    btBroadphaseProxy* lost =
        tree.createProxy(btVector3(nan, 0, 0), btVector3(1, 1, 1), 0, nullptr, 1, -1, nullptr);
    btBroadphaseProxy* far =
        tree.createProxy(btVector3(2, 0, 0), btVector3(3, 1, 1), 0, nullptr, 1, -1, nullptr);
    // The query box reaches 10 m each way and covers every finite box used here, so a proxy
    // missing from the result is one the tree holds back.
    auto found = [&] {
        Collect c;
        tree.aabbTest(btVector3(-10, -10, -10), btVector3(10, 10, 10), c);
        return c.found;
    };
    using Found = std::set<const btBroadphaseProxy*>;
    EXPECT_EQ(found(), (Found{near, far}));
    EXPECT_EQ(tree.leafCount(), 2u);
    // One infinite corner is enough to take a body out that was in the tree before, and a finite
    // box brings it back under the same proxy.
    tree.setAabb(far, btVector3(2, 0, 0), btVector3(inf, 1, 1), nullptr);
    EXPECT_EQ(found(), (Found{near}));
    tree.setAabb(lost, btVector3(4, 0, 0), btVector3(5, 1, 1), nullptr);
    tree.setAabb(far, btVector3(2, 0, 0), btVector3(3, 1, 1), nullptr);
    EXPECT_EQ(found(), (Found{near, lost, far}));
    EXPECT_TRUE(tree.consistent());
    tree.destroyProxy(lost, nullptr);
    EXPECT_EQ(found(), (Found{near, far}));
}

// A herd larger than the world's storage chunks, partly gone and replaced,
// is hit body by body in the frame it came.
TEST_F(PhysicsTest, AHerdLargerThanOneChunkIsHitAsItComesAndGoes) {
    frame();
    std::vector<BoxCollider*> herd;
    // Rows of 30 at a spacing of 3 m: animal 65 stands at x = 15, z = 6. The animals are 1 m wide,
    // so a ray straight down over one cannot touch its neighbour.
    auto spot = [](int i) {
        return Vec3(static_cast<float>(i % 30) * 3.f, 0.f, static_cast<float>(i / 30) * 3.f);
    };
    auto expectHit = [&](int i) {
        RaycastHit hit;
        ASSERT_TRUE(
            world().raycast(spot(i) + Vec3(0.f, 10.f, 0.f), Vec3(0.f, -1.f, 0.f), hit, 20.f))
            << "animal " << i;
        EXPECT_EQ(hit.collider.get(), herd[static_cast<std::size_t>(i)]) << "animal " << i;
    };
    // No frame() runs between creating an animal and casting at it, so the ray finds it only if
    // the world takes new colliders in by itself. The inner braces end the batch first, when
    // position and size are set.
    for (int i = 0; i < 600; ++i) {
        {
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Deer");
            o.transform().setPosition(spot(i));
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(1.f, 2.f, 1.f));
            herd.push_back(&c);
        }
        expectHit(i);
    }
    // Until the next loop replaces them, the even entries of herd point at destroyed colliders.
    // Each one is overwritten before expectHit reads it.
    for (int i = 0; i < 600; i += 2)
        engine.destroyImmediate(&herd[static_cast<std::size_t>(i)]->gameObject());
    for (int i = 0; i < 600; i += 2) {
        {
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Fawn");
            o.transform().setPosition(spot(i));
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(1.f, 2.f, 1.f));
            herd[static_cast<std::size_t>(i)] = &c;
        }
        expectHit(i);
    }
    frame();
    // The odd animals were there throughout; this shows that the replacements did not take over
    // their places. 300 that stayed and 300 new ones make the 600 counted below.
    for (int i = 0; i < 600; ++i) expectHit(i);
    EXPECT_EQ(world().colliderCount(), 600u);
}

}  // namespace
}  // namespace tq::test
