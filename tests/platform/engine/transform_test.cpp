/*
 * Checks parent and child transforms in two ways. The fixture tests put a child under a parent
 * that is moved, yawed and scaled, and compare poses worked out by hand. The randomized test
 * builds trees of nodes, applies one change at a time from a table, and then compares every node's
 * world values with ones recomputed by walking up the parents. That walk reads just the local pose
 * and the parent link, which makes it the reference for the values the engine caches. Draws come
 * from a seeded generator, so the seed and step in a failure message are enough to repeat it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/engine.h"

namespace tq {
namespace {

// The tolerance is absolute and applies to each component. A NaN fails, because its difference is
// not within any tolerance. Angles are compared as plain numbers, so 270 and -90 count as
// different.
void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct Transforms : ::testing::Test {
    // Must stay the first member: the two references below are initialized from it, in declaration
    // order.
    Engine engine;
    Transform& parent = engine.createObject("Parent").transform();
    Transform& child = engine.createObject("Child").transform();
    Transforms() {
        parent.setPosition({10, 0, 0});
        parent.setEulerAngles({0, 90, 0});
        parent.setLocalScale(Vec3(2.f));
    }
};

TEST_F(Transforms, WorldPoseFollowsTheParentChain) {
    child.setParent(&parent, false);
    child.setLocalPosition({0, 0, 1});
    expectVec(child.position(), {12, 0, 0});  // forward of a parent turned right, scaled 2
    expectVec(child.forward(), {1, 0, 0});
    expectVec(child.lossyScale(), Vec3(2.f));
    expectVec(parent.inverseTransformPoint(child.position()), {0, 0, 1});
}

TEST_F(Transforms, ReparentingKeepsTheWorldPoseWhenAsked) {
    child.setPosition({3, 4, 5});
    child.setEulerAngles({0, 45, 0});
    child.setParent(&parent, true);
    expectVec(child.position(), {3, 4, 5});
    expectVec(child.eulerAngles(), {0, 45, 0}, 1e-3f);
    // The parent's scale is 2, so keeping a world scale of 1 needs a local scale of 0.5.
    expectVec(child.lossyScale(), Vec3(1.f));
    child.setParent(nullptr, true);
    expectVec(child.position(), {3, 4, 5});
}

TEST_F(Transforms, ReparentingKeepsTheLocalPoseOtherwise) {
    child.setLocalPosition({0, 1, 0});
    child.setParent(&parent, false);
    expectVec(child.localPosition(), {0, 1, 0});
    // The local offset (0, 1, 0) doubles to (0, 2, 0), the yaw leaves it alone because it lies on
    // the y axis, and the parent's (10, 0, 0) is added.
    expectVec(child.position(), {10, 2, 0});
}

TEST_F(Transforms, SettingWorldRotationUnderARotatedParent) {
    child.setParent(&parent, false);
    child.setRotation(math::euler(0, 0, 0));
    expectVec(child.forward(), {0, 0, 1});
    // The parent's yaw of 90 has to be cancelled by -90, which is reported as 270.
    expectVec(child.localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(Transforms, FindWalksChildNames) {
    child.setParent(&parent);
    Transform& grand = engine.createObject("Grand", &child).transform();
    EXPECT_EQ(parent.find("Child"), &child);
    EXPECT_EQ(parent.find("Child/Grand"), &grand);
    EXPECT_EQ(parent.find("Grand"), nullptr) << "find looks at children, not all descendants";
    // Holds for a grandchild too, unlike find. The reparenting steps further down rely on this to
    // refuse a parent taken from a node's own subtree.
    EXPECT_TRUE(grand.isChildOf(parent));
    EXPECT_EQ(&grand.root(), &parent);
}

TEST_F(Transforms, LookAtAndDirections) {
    child.setPosition({0, 0, 0});
    child.lookAt({0, 0, -5});
    expectVec(child.forward(), {0, 0, -1});
    expectVec(child.up(), {0, 1, 0});
    expectVec(child.right(), {-1, 0, 0});
    child.lookAt({0, 0, 0});  // onto itself: unchanged, no NaN
    expectVec(child.forward(), {0, 0, -1});
}

// --- the cached world pose ---------------------------------------------------

namespace cache {

// The world pose walked up the chain from the local poses, as it was before
// anything was cached.
Mat4 walkMatrix(const Transform& t) {
    // Scale applies first, then rotation, then translation. Changing the order or grouping of the
    // products could alter the rounding, and the results are compared exactly.
    Mat4 local = glm::translate(Mat4(1.f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                 glm::scale(Mat4(1.f), t.localScale());
    return t.parent() ? walkMatrix(*t.parent()) * local : local;
}
Quat walkRotation(const Transform& t) {
    // Normalizes at each level below the root and returns a root's rotation untouched. The exact
    // comparison depends on the same steps being taken.
    return t.parent() ? glm::normalize(walkRotation(*t.parent()) * t.localRotation())
                      : t.localRotation();
}
// A plain per-component product, so it ignores any skew that rotation between unevenly scaled
// levels would cause.
Vec3 walkScale(const Transform& t) {
    return t.parent() ? walkScale(*t.parent()) * t.localScale() : t.localScale();
}

struct Step {
    const char* name;
    std::function<void(Random&, Transform&, Transform&)> apply;  // a node, another node
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {"move",
         [](Random& r, Transform& t, Transform&) {
             // Braced arguments are evaluated left to right, so x, y and z take their draws in a
             // fixed order and a seed replays the same way.
             t.setLocalPosition({r.range(-5.f, 5.f), r.range(-5.f, 5.f), r.range(-5.f, 5.f)});
         }},
        {"move in the world",
         [](Random& r, Transform& t, Transform&) {
             t.setPosition({r.range(-5.f, 5.f), r.range(-5.f, 5.f), r.range(-5.f, 5.f)});
         }},
        {"turn",
         [](Random& r, Transform& t, Transform&) {
             t.setLocalEulerAngles({r.range(0.f, 360.f), r.range(0.f, 360.f), 0.f});
         }},
        {"turn in the world",
         [](Random& r, Transform& t, Transform&) { t.rotate(math::kUp, r.range(-90.f, 90.f)); }},
        {"scale",
         [](Random& r, Transform& t, Transform&) {
             t.setLocalScale({r.range(0.5f, 2.f), r.range(0.5f, 2.f), r.range(0.5f, 2.f)});
         }},
        {"reparent keeping the world pose",
         [](Random&, Transform& t, Transform& p) {
             // Skips the step when the picks are the same node or the new parent lies below the
             // node, since either would close a loop in the chain.
             if (&p != &t && !p.isChildOf(t)) t.setParent(&p, true);
         }},
        {"reparent keeping the local pose",
         [](Random&, Transform& t, Transform& p) {
             if (&p != &t && !p.isChildOf(t)) t.setParent(&p, false);
         }},
        {"detach", [](Random&, Transform& t, Transform&) { t.setParent(nullptr); }},
        {"look at",
         [](Random&, Transform& t, Transform& p) { t.lookAt(p.position() + Vec3(1, 2, 3)); }},
    };
    return table;
}

TEST(TransformCache, NeverServesAStaleWorldPose) {
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        Engine engine;
        Random r(seed);
        std::vector<Transform*> nodes;
        for (int i = 0; i < 12; ++i) {
            // The first node is a root without drawing a number, which also avoids the empty range
            // 0 to -1. Later nodes have a 0.2 chance of being roots and otherwise pick an earlier
            // node, so the tree starts without cycles.
            Transform* parent = i == 0 || r.value() < 0.2f
                                    ? nullptr
                                    : nodes[static_cast<std::size_t>(r.range(0, i - 1))];
            nodes.push_back(&engine.createObject("N" + std::to_string(i), parent).transform());
        }
        for (int i = 0; i < 400; ++i) {
            // Read everything (filling the caches), change one node, read again.
            const Step& s =
                steps()[static_cast<std::size_t>(r.range(0, static_cast<int>(steps().size()) - 1))];
            Transform& t = *nodes[static_cast<std::size_t>(r.range(0, 11))];
            // May be the same node as t; the steps that use it have to cope with that.
            Transform& other = *nodes[static_cast<std::size_t>(r.range(0, 11))];
            s.apply(r, t, other);
            for (const Transform* n : nodes) {
                SCOPED_TRACE(std::string(s.name) + " on " + t.gameObject().name() + ", read " +
                             n->gameObject().name() + ", seed " + std::to_string(seed) + ", step " +
                             std::to_string(i));
                // Exactly the walked values: the cache computes what the walk does.
                ASSERT_EQ(n->localToWorldMatrix(), walkMatrix(*n));
                ASSERT_EQ(n->rotation(), walkRotation(*n));
                ASSERT_EQ(n->lossyScale(), walkScale(*n));
                ASSERT_EQ(n->worldToLocalMatrix(), glm::inverse(walkMatrix(*n)));
                // The expected position is the local position put through the parent's matrix, not
                // the translation column of the node's own matrix. A root has to return its local
                // position exactly.
                ASSERT_EQ(n->position(), n->parent() ? Vec3(walkMatrix(*n->parent()) *
                                                            Vec4(n->localPosition(), 1.f))
                                                     : n->localPosition());
            }
        }
    }
}

}  // namespace cache

}  // namespace
}  // namespace tq
