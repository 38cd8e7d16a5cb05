#include <gtest/gtest.h>

#include "camera/fly_camera_control.h"
#include "platform/engine/engine.h"

namespace tq::test {
namespace {

constexpr float kDt = 0.02f;

struct FlyCase {
    const char* name;
    bool held;
    float mouseX, mouseY, scroll, horizontal, vertical;
    // After one frame: yaw and pitch (degrees), moveSpeed, position.
    float yaw, pitch, speed;
    Vec3 position;
};

// smoothSpeed 1 applies the targets whole, so one frame shows both input
// steps: turns of 2 × axis × 300 × dt, a speed change of 2 × wheel × 100,
// and the position the second step aimed at (from the pose before the
// frame's apply: still facing +z).
const FlyCase kFly[] = {
    {"HeldTurnsByTwoStepsAndFliesAtTheTwiceChangedSpeed", true, 0.5f, 0.25f, 0.1f, 0.f, 1.f,
     6.f, -3.f, 25.f, {0.f, 0.f, 0.5f}},
    {"NotHeldDoesNotTurnButStillFlies", false, 0.5f, 0.25f, 0.f, 1.f, 0.f, 0.f, 0.f, 5.f,
     {0.1f, 0.f, 0.f}},
    {"WheelBelowZeroFliesBackwards", false, 0.f, 0.f, -0.05f, 0.f, 1.f, 0.f, 0.f, -5.f,
     {0.f, 0.f, -0.1f}},
};

class FlyCamera : public ::testing::TestWithParam<FlyCase> {};

TEST_P(FlyCamera, OneFrameRunsTheInputStepTwice) {
    const FlyCase& c = GetParam();
    Engine e;
    GameObject& o = e.createObject("Fly");
    auto& fly = o.addComponent<FlyCameraControl>();
    fly.smoothSpeed = 1.f;
    Input& in = e.input();
    if (c.held) in.press("Mouse Left");
    in.addAxisDelta(axes::kMouseX, c.mouseX);
    in.addAxisDelta(axes::kMouseY, c.mouseY);
    in.addAxisDelta(axes::kMouseScrollWheel, c.scroll);
    in.setAxis(axes::kHorizontal, c.horizontal);
    in.setAxis(axes::kVertical, c.vertical);
    e.step(kDt);
    EXPECT_LT(math::angle(o.transform().rotation(), math::euler(c.pitch, c.yaw, 0.f)), 0.01f);
    EXPECT_FLOAT_EQ(fly.moveSpeed, c.speed);
    const Vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, c.position.x, 1e-5f);
    EXPECT_NEAR(p.y, c.position.y, 1e-5f);
    EXPECT_NEAR(p.z, c.position.z, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Camera, FlyCamera, ::testing::ValuesIn(kFly),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(FlyCameraTrail, DefaultsCoverOnePercentOfTheWayAFrameFromTheCreatedPose) {
    Engine e;
    GameObject& o = e.createObject("Fly");
    o.transform().setPosition({1.f, 2.f, 3.f});
    o.transform().setEulerAngles({10.f, 90.f, 0.f});  // pitched down, facing +x
    o.addComponent<FlyCameraControl>();
    e.input().setAxis(axes::kVertical, 1.f);
    e.step(kDt);
    // Aimed 5 × 0.02 = 0.1 m along the view; 1 % of that is covered.
    const Vec3 forward = math::euler(10.f, 90.f, 0.f) * math::kForward;
    const Vec3 moved = o.transform().position() - Vec3(1.f, 2.f, 3.f);
    EXPECT_NEAR(glm::length(moved), 0.001f, 1e-6f);
    EXPECT_GT(glm::dot(glm::normalize(moved), forward), 0.9999f);
    // The angles were taken from the pose it was created with: no turn.
    EXPECT_LT(math::angle(o.transform().rotation(), math::euler(10.f, 90.f, 0.f)), 0.01f);
}

}  // namespace
}  // namespace tq::test
