/*
 * Steps an engine frame by frame and checks how CameraMove carries a camera to a goal object: 10
 * m/s along the straight line, an exact landing, and a turn whose share of the way depends on the
 * frame time. Travel holds the engine, both objects and the log sink; a test calls make() to place
 * the objects and add the component, then steps the engine and reads the pose. Turning runs the
 * same fixture over a table of frame times.
 */
#include <gtest/gtest.h>

#include "camera/camera_move.h"
#include "platform/engine/engine.h"

namespace tq::test {
namespace {

struct Travel : ::testing::Test {
    Engine e;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    // Both references are created from the engine, so it has to be declared before them.
    GameObject& cam = e.createObject("Cameras[0]");
    GameObject& goal = e.createObject("CameraPosition");

    Travel() { e.log().addSink(logged); }
    // With wired false the goal object still exists but CameraPosition stays unset.
    CameraMove& make(Vec3 from, Vec3 to, bool wired = true) {
        cam.transform().setPosition(from);
        goal.transform().setPosition(to);
        auto& m = cam.addComponent<CameraMove>();
        if (wired) m.CameraPosition = &goal;
        return m;
    }
};

TEST_F(Travel, StepsAtWalkSpeedAlongTheLineAndLandsExactly) {
    CameraMove& m = make({0.f, 10.f, 0.f}, {3.f, 10.f, 4.f});  // 5 m away
    EXPECT_TRUE(m.CameraActivation) << "set when created";
    e.step(0.02);
    // The 0.2 m step is split 3:4 over the 5 m line: 0.2 × 3/5 = 0.12 in x and 0.2 × 4/5 = 0.16 in
    // z.
    EXPECT_NEAR(glm::length(cam.transform().position() - Vec3(0.12f, 10.f, 0.16f)), 0.f, 1e-5f);
    for (int i = 0; i < 30; ++i) e.step(0.02);
    // 0.2 m a frame: 25 frames reach the point, the rest stay on it.
    EXPECT_EQ(cam.transform().position(), Vec3(3.f, 10.f, 4.f));
}

TEST_F(Travel, CloserThanOneStepLandsOnThePoint) {
    make({0.f, 0.f, 0.f}, {0.f, 0.f, 0.15f});
    e.step(0.02);  // a step of 0.2 m
    EXPECT_EQ(cam.transform().position(), Vec3(0.f, 0.f, 0.15f));
}

struct TurnCase {
    const char* name;
    double dt;
    float remainingShare;  // of the starting angle, after one frame
};

class Turning : public Travel, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turning, TurnsByDtTimesFiftyOfTheWay) {
    const TurnCase& c = GetParam();
    make({0.f, 0.f, 0.f}, {100.f, 0.f, 0.f});  // starts facing +z, the point is along +x
    e.step(c.dt);
    const Quat facing = math::lookRotation(Vec3(1.f, 0.f, 0.f));
    // At 1/60 s the turn covers 50/60 of 90 degrees and leaves 15. At 0.05 s the product is 2.5,
    // which has to count as the whole way and not overshoot.
    EXPECT_NEAR(math::angle(cam.transform().rotation(), facing), 90.f * c.remainingShare, 0.05f);
}

const TurnCase kTurns[] = {
    {"At50FramesASecondFacesAtOnce", 0.02, 0.f},
    {"SlowerFramesFaceAtOnceToo", 0.05, 0.f},
    {"At60FramesASecondTurnsFiveSixths", 1.0 / 60.0, 1.f - 50.f / 60.f},
};
INSTANTIATE_TEST_SUITE_P(Camera, Turning, ::testing::ValuesIn(kTurns),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Travel, OnThePointKeepsItsFacing) {
    // Camera and goal coincide, so there is no direction to turn towards.
    make({0.f, 0.f, 0.f}, {0.f, 0.f, 0.f});
    cam.transform().setEulerAngles({0.f, 45.f, 0.f});
    e.step(0.02);
    EXPECT_LT(math::angle(cam.transform().rotation(), math::euler(0.f, 45.f, 0.f)), 0.01f);
}

TEST_F(Travel, InactiveFlagStopsIt) {
    CameraMove& m = make({0.f, 0.f, 0.f}, {10.f, 0.f, 0.f});
    e.step(0.02);
    m.CameraActivation = false;
    const Vec3 at = cam.transform().position();
    e.step(0.02);
    EXPECT_EQ(cam.transform().position(), at);
}

TEST_F(Travel, WithoutCameraPositionLogsOnceAndHolds) {
    make({1.f, 2.f, 3.f}, {10.f, 0.f, 0.f}, false);
    for (int i = 0; i < 3; ++i) e.step(0.02);
    EXPECT_EQ(cam.transform().position(), Vec3(1.f, 2.f, 3.f));
    EXPECT_EQ(logged->count("CameraMove on 'Cameras[0]' has no CameraPosition"), 1u);
}

TEST_F(Travel, CameraPositionDestroyedOnTheWayHolds) {
    make({0.f, 0.f, 0.f}, {10.f, 0.f, 0.f});
    e.step(0.02);
    // The next step still has its goal and moves; only the one after it finds none, so the
    // position is read between the two.
    e.destroy(&goal);
    e.step(0.02);  // the goal goes at this frame's end
    const Vec3 at = cam.transform().position();
    e.step(0.02);
    EXPECT_EQ(cam.transform().position(), at);
    EXPECT_EQ(logged->count("has no CameraPosition"), 1u);
}

}  // namespace
}  // namespace tq::test
