#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace tq {
namespace {

void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct Transforms : ::testing::Test {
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
    expectVec(child.lossyScale(), Vec3(1.f));
    child.setParent(nullptr, true);
    expectVec(child.position(), {3, 4, 5});
}

TEST_F(Transforms, ReparentingKeepsTheLocalPoseOtherwise) {
    child.setLocalPosition({0, 1, 0});
    child.setParent(&parent, false);
    expectVec(child.localPosition(), {0, 1, 0});
    expectVec(child.position(), {10, 2, 0});
}

TEST_F(Transforms, SettingWorldRotationUnderARotatedParent) {
    child.setParent(&parent, false);
    child.setRotation(math::euler(0, 0, 0));
    expectVec(child.forward(), {0, 0, 1});
    expectVec(child.localEulerAngles(), {0, 270, 0}, 1e-3f);
}

TEST_F(Transforms, FindWalksChildNames) {
    child.setParent(&parent);
    Transform& grand = engine.createObject("Grand", &child).transform();
    EXPECT_EQ(parent.find("Child"), &child);
    EXPECT_EQ(parent.find("Child/Grand"), &grand);
    EXPECT_EQ(parent.find("Grand"), nullptr) << "find looks at children, not all descendants";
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

}  // namespace
}  // namespace tq
