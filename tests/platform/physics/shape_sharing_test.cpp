// Colliders of one kind and size share a Bullet shape; these check that the
// sharing never hands a collider someone else's size, and that a collider
// changed after joining gets a shape of its own.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace tq::test {
namespace {

enum class Kind { Box, Sphere, Capsule };

struct Piece {
    const char* name;
    Kind kind;
    Vec3 dims;  // box: size; sphere: (radius, -, -); capsule: (radius, height, -)
    float scale = 1.f;
};

// Half extents along x, y and z the collider should show.
Vec3 expectedHalf(const Piece& p) {
    switch (p.kind) {
        case Kind::Box:
            return p.dims * 0.5f * p.scale;
        case Kind::Sphere:
            return Vec3(p.dims.x * p.scale);
        case Kind::Capsule:
            return Vec3(p.dims.x, p.dims.y * 0.5f, p.dims.x) * p.scale;
    }
    return Vec3(0.f);
}

class ShapeSharing : public PhysicsTest {
  protected:
    Collider& make(const Piece& p, const Vec3& at) {
        GameObject& o = engine.createObject(p.name);
        o.transform().setPosition(at);
        o.transform().setLocalScale(Vec3(p.scale));
        switch (p.kind) {
            case Kind::Box: {
                auto& c = o.addComponent<BoxCollider>();
                c.setSize(p.dims);
                return c;
            }
            case Kind::Sphere: {
                auto& c = o.addComponent<SphereCollider>();
                c.setRadius(p.dims.x);
                return c;
            }
            case Kind::Capsule: {
                auto& c = o.addComponent<CapsuleCollider>();
                c.setRadius(p.dims.x);
                c.setHeight(p.dims.y);
                return c;
            }
        }
        throw std::logic_error("kind");
    }
    // How far the surface lies from `centre` along +x, +y and +z, found by
    // rays cast back toward it from kReach away.
    Vec3 measuredHalf(const Vec3& centre, const Collider& expected) {
        Vec3 half(0.f);
        for (int axis = 0; axis < 3; ++axis) {
            Vec3 dir(0.f);
            dir[axis] = 1.f;
            RaycastHit hit;
            if (!world().raycast(centre + dir * kReach, -dir, hit, kReach)) return Vec3(-1.f);
            if (hit.collider.get() != &expected) return Vec3(-2.f);
            half[axis] = kReach - hit.distance;
        }
        return half;
    }
    static constexpr float kReach = 5.f;
    static constexpr float kSpacing = 12.f;
};

void expectNear(const Vec3& got, const Vec3& want, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 6e-3f) << what << " axis " << i;
}

TEST_F(ShapeSharing, EachColliderKeepsItsOwnSizeAmongLookalikes) {
    // Pairs that differ in one value by a hair (above what rays resolve on a capsule), axes
    // swapped, one kind's numbers given to another, and sizes reached through scale.
    const std::vector<Piece> pieces = {
        {"box123", Kind::Box, {1.f, 2.f, 3.f}},
        {"box321", Kind::Box, {3.f, 2.f, 1.f}},
        {"box123hair", Kind::Box, {1.f, 2.f, 3.04f}},
        {"cube2", Kind::Box, {2.f, 2.f, 2.f}},
        {"cube1x2", Kind::Box, {1.f, 1.f, 1.f}, 2.f},  // the same shape as cube2
        {"sphere1", Kind::Sphere, {1.f, 0.f, 0.f}},
        {"sphere1hair", Kind::Sphere, {1.02f, 0.f, 0.f}},
        {"sphereHalfx2", Kind::Sphere, {0.5f, 0.f, 0.f}, 2.f},  // the same as sphere1
        {"capsule13", Kind::Capsule, {1.f, 3.f, 0.f}},
        {"capsule13hair", Kind::Capsule, {1.f, 3.05f, 0.f}},
        {"capsuleWider", Kind::Capsule, {1.02f, 3.f, 0.f}},
    };
    constexpr int kDistinct = 9;
    // Three of each, interleaved, so shared and fresh shapes alternate.
    std::vector<std::pair<Collider*, const Piece*>> made;
    std::vector<Vec3> where;
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Vec3 at(kSpacing * static_cast<float>(i), 0.f, kSpacing * static_cast<float>(round));
            made.emplace_back(&make(pieces[i], at), &pieces[i]);
            where.push_back(at);
        }
    EXPECT_EQ(world().sharedShapeCount(), static_cast<std::size_t>(kDistinct));
    for (std::size_t k = 0; k < made.size(); ++k)
        expectNear(measuredHalf(where[k], *made[k].first), expectedHalf(*made[k].second),
                   made[k].second->name);
}

TEST_F(ShapeSharing, AColliderChangedAfterJoiningGetsItsOwnShape) {
    const Vec3 a(0.f), b(kSpacing, 0.f, 0.f), c(2.f * kSpacing, 0.f, 0.f);
    auto& first = box("First", a, Vec3(1.f, 2.f, 1.f));
    auto& second = box("Second", b, Vec3(1.f, 2.f, 1.f));
    auto& third = box("Third", c, Vec3(1.f, 2.f, 1.f));
    EXPECT_EQ(world().sharedShapeCount(), 1u);

    // Resized: only that one grows.
    second.setSize(Vec3(2.f, 4.f, 2.f));
    EXPECT_EQ(world().sharedShapeCount(), 2u);
    expectNear(measuredHalf(a, first), Vec3(0.5f, 1.f, 0.5f), "first after resize");
    expectNear(measuredHalf(b, second), Vec3(1.f, 2.f, 1.f), "second after resize");
    expectNear(measuredHalf(c, third), Vec3(0.5f, 1.f, 0.5f), "third after resize");

    // Rescaled: the next physics step gives it a shape of the scaled size.
    third.transform().setLocalScale(Vec3(3.f, 1.f, 1.f));
    frame();
    EXPECT_EQ(world().sharedShapeCount(), 3u);
    expectNear(measuredHalf(a, first), Vec3(0.5f, 1.f, 0.5f), "first after rescale");
    expectNear(measuredHalf(c, third), Vec3(1.5f, 1.f, 0.5f), "third after rescale");

    // Back to the first size: shared again; the lone shapes go with their last user.
    second.setSize(Vec3(1.f, 2.f, 1.f));
    third.transform().setLocalScale(Vec3(1.f));
    frame();
    EXPECT_EQ(world().sharedShapeCount(), 1u);
    expectNear(measuredHalf(b, second), Vec3(0.5f, 1.f, 0.5f), "second restored");
    expectNear(measuredHalf(c, third), Vec3(0.5f, 1.f, 0.5f), "third restored");

    engine.destroyImmediate(&first.gameObject());
    engine.destroyImmediate(&second.gameObject());
    EXPECT_EQ(world().sharedShapeCount(), 1u);
    engine.destroyImmediate(&third.gameObject());
    EXPECT_EQ(world().sharedShapeCount(), 0u);
}

TEST_F(ShapeSharing, AHerdBuiltInBatchesIsHitAsSoonAsEachBatchCloses) {
    // As animals are brought in: one batch each, then a shot the same frame.
    frame();
    for (int i = 0; i < 40; ++i) {
        const Vec3 at(static_cast<float>(i % 8) * 4.f, 0.f, static_cast<float>(i / 8) * 4.f);
        Collider* body = nullptr;
        {
            Engine::Batch batch(engine);
            GameObject& o = engine.createObject("Deer");
            o.transform().setPosition(at);
            auto& c = o.addComponent<BoxCollider>();
            c.setSize(Vec3(0.6f, 1.9f, 1.6f));
            c.setCenter(Vec3(0.f, 0.95f, 0.1f));
            body = &c;
            RaycastHit early;
            EXPECT_FALSE(
                world().raycast(at + Vec3(0.f, 10.f, 0.f), Vec3(0.f, -1.f, 0.f), early, 20.f))
                << "joined before its batch closed";
        }
        RaycastHit hit;
        ASSERT_TRUE(world().raycast(at + Vec3(0.f, 10.f, 0.1f), Vec3(0.f, -1.f, 0.f), hit, 20.f))
            << "deer " << i;
        EXPECT_EQ(hit.collider.get(), body);
        EXPECT_NEAR(hit.point.y, 1.9f, 1e-4f);
    }
    EXPECT_EQ(world().sharedShapeCount(), 1u);
    EXPECT_EQ(world().colliderCount(), 40u);
}

// --- joining and leaving -------------------------------------------------------------

// Colliders switched on and off in the order given: "+3" enables collider 3
// (making it the first time), "-3" disables it, "x3" destroys it, "h3" hides
// its object and "s3" shows it again. Each is a box of its own size on its
// own spot, so a body given to the wrong collider shows in the rays.
struct JoinCase {
    const char* name;
    const char* ops;
};
void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.name; }

class JoinLeave : public ShapeSharing, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinLeave, EachColliderIsHitWithItsOwnSizeAndNothingLeftBehind) {
    auto spot = [](int i) { return Vec3(kSpacing * static_cast<float>(i), 0.f, 0.f); };
    auto size = [](int i) { return Vec3(1.f + 0.25f * static_cast<float>(i % 3), 2.f, 1.f); };
    std::map<int, BoxCollider*> made;
    std::set<int> in;
    std::istringstream ops(GetParam().ops);
    for (std::string op; ops >> op;) {
        const int i = std::stoi(op.substr(1));
        switch (op[0]) {
            case '+':
                if (!made.count(i))
                    made[i] = &box("B" + std::to_string(i), spot(i), size(i));
                else
                    made[i]->setEnabled(true);
                in.insert(i);
                break;
            case '-':
                made.at(i)->setEnabled(false);
                in.erase(i);
                break;
            case 'h':
                made.at(i)->gameObject().setActive(false);
                in.erase(i);
                break;
            case 's':
                made.at(i)->gameObject().setActive(true);
                if (made.at(i)->enabled()) in.insert(i);
                break;
            default:
                engine.destroyImmediate(&made.at(i)->gameObject());
                made.erase(i);
                in.erase(i);
        }
        ASSERT_EQ(world().colliderCount(), in.size()) << "after " << op;
    }
    for (const auto& [i, c] : made) {
        RaycastHit hit;
        const bool found =
            world().raycast(spot(i) + Vec3(0.f, 0.f, kReach), Vec3(0.f, 0.f, -1.f), hit, kReach);
        if (!in.count(i)) {
            EXPECT_FALSE(found) << "collider " << i << " is out but still hit";
            continue;
        }
        expectNear(measuredHalf(spot(i), *c), size(i) * 0.5f, "collider " + std::to_string(i));
    }
    std::set<int> sizes;
    for (int i : in) sizes.insert(i % 3);
    EXPECT_EQ(world().sharedShapeCount(), sizes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, JoinLeave,
    ::testing::Values(JoinCase{"offAndOnAgain", "+0 +1 +2 -1 +1 -0 -2 +2"},
                      JoinCase{"freedSlotsTakenByNewcomers", "+0 +1 +2 +3 -1 x2 +4 +5 +6 -0 +7"},
                      JoinCase{"backAfterOthersTookItsSlot", "+0 +1 -0 +2 +3 +0 x1 +4"},
                      JoinCase{"hiddenAndShown", "+0 +1 +2 h1 +3 s1 -2 h2 s2 +2 h0 x0"},
                      JoinCase{"everyoneGoneThenBack", "+0 +1 +2 -0 -1 -2 +3 +1 +0 +2"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tq::test
