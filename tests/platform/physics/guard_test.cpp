/*
 * Gives colliders a size that is zero, negative or NaN and checks that the shape in the world
 * stays as it was. The name of a case picks the kind of collider, and a ray along +x measures its
 * near face before and after the call. Where asserts are on, the call has to end the process;
 * where they are off, it runs twice and must leave the same face and a single log line.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "physics_fixture.h"

// A shape size that is not > 0 asserts in debug builds and is refused in
// release builds too: the collider keeps its shape, and says so once.

namespace tq::test {
namespace {

struct SizeMisuse {
    // Also the name of the object, so its beginning selects the collider in unitOfKind and the
    // whole of it can appear in the log line.
    const char* name;
    std::function<void(Collider&)> call;  // on a unit collider of its kind at x = 5
    const char* logged;
};

struct Shapes : PhysicsTest {
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    Shapes() { engine.log().addSink(logged); }

    // How far along +x from the origin a ray meets the collider (-1: not at all).
    float nearFace() {
        RaycastHit hit;
        return world().raycast(Vec3(0.f), Vec3(1.f, 0.f, 0.f), hit, 100.f) ? hit.distance : -1.f;
    }
};

class ShapeSize : public Shapes, public ::testing::WithParamInterface<SizeMisuse> {};

// Each kind reaches 0.5 m from its centre along x, so at x = 5 the near face is at 4.5 for all of
// them and one check fits every case. A name that begins with neither Box nor Sphere gives a
// capsule.
Collider& unitOfKind(Engine& engine, const std::string& name) {
    GameObject& o = engine.createObject(name);
    o.transform().setPosition(Vec3(5.f, 0.f, 0.f));
    if (name.starts_with("Box")) return o.addComponent<BoxCollider>();        // 1 m cube
    if (name.starts_with("Sphere")) return o.addComponent<SphereCollider>();  // 0.5 m radius
    return o.addComponent<CapsuleCollider>();                                  // 0.5 m by 2 m
}

TEST_P(ShapeSize, IsRefusedAndTheColliderKeepsItsShape) {
    const SizeMisuse& m = GetParam();
    Collider& c = unitOfKind(engine, m.name);
    frame();
    ASSERT_NEAR(nearFace(), 4.5f, 1e-2f);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With asserts on, the call runs in a child process and the collider here stays untouched.
    // With NDEBUG the macro just runs the call, so the one below is the second, which is what puts
    // "once" to the test.
    EXPECT_DEBUG_DEATH(m.call(c), "");
#ifdef NDEBUG
    m.call(c);
    frame();
    EXPECT_NEAR(nearFace(), 4.5f, 1e-2f) << "the shape in the world is the one it had";
    EXPECT_EQ(logged->count(m.logged), 1u) << "once, however often";
#endif
}

// Each ordered comparison with NaN is false, so a check for > 0 refuses it while a check for <= 0
// would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Misuses, ShapeSize,
    ::testing::Values(
        SizeMisuse{"BoxOfZeroWidth",
                   [](Collider& c) { static_cast<BoxCollider&>(c).setSize(Vec3(0.f, 1.f, 1.f)); },
                   "the box size of the collider on \"BoxOfZeroWidth\" is not > 0"},
        SizeMisuse{"BoxTurnedInsideOut",
                   [](Collider& c) { static_cast<BoxCollider&>(c).setSize(Vec3(-1.f)); },
                   "the box size of the collider on \"BoxTurnedInsideOut\" is not > 0"},
        SizeMisuse{"BoxOfNaN",
                   [](Collider& c) { static_cast<BoxCollider&>(c).setSize(Vec3(1.f, kNaN, 1.f)); },
                   "the box size"},
        SizeMisuse{"SphereOfZeroRadius",
                   [](Collider& c) { static_cast<SphereCollider&>(c).setRadius(0.f); },
                   "the sphere radius of the collider on \"SphereOfZeroRadius\" is not > 0"},
        SizeMisuse{"CapsuleOfNegativeRadius",
                   [](Collider& c) { static_cast<CapsuleCollider&>(c).setRadius(-0.5f); },
                   "the capsule radius"},
        SizeMisuse{"CapsuleOfZeroHeight",
                   [](Collider& c) { static_cast<CapsuleCollider&>(c).setHeight(0.f); },
                   "the capsule height"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(Shapes, APositiveSizeStillReshapesTheCollider) {
    auto& box = static_cast<BoxCollider&>(unitOfKind(engine, "Box"));
    // Half of 3 m is 1.5, which brings the near face from 4.5 to 5 - 1.5 = 3.5.
    box.setSize(Vec3(3.f, 1.f, 1.f));
    frame();
    EXPECT_NEAR(nearFace(), 3.5f, 1e-3f);
    EXPECT_TRUE(logged->lines().empty());
}

}  // namespace
}  // namespace tq::test
