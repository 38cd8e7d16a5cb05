/*
 * Checks the scalar, angle, rotation and smoothing helpers against known values, with angles in
 * degrees. Scalars and Euler conversions run as tables, one named test per row, while rotations
 * are judged by where they send kForward or by the angle left between two quaternions. The
 * smoothing tests feed the value and its velocity back into the next call, as a game loop would.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/math.h"

namespace tq::math {
namespace {

void expectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct ScalarCase {
    const char* name;
    float got;
    float want;
};

class Scalars : public ::testing::TestWithParam<ScalarCase> {};
TEST_P(Scalars, Match) { EXPECT_NEAR(GetParam().got, GetParam().want, 1e-4f); }

// From 350 to 10 the short way is +20, so lerpAngle at one half gives 350 + 10 = 360: its result
// is not wrapped back to 0.
const ScalarCase kScalars[] = {
    {"LerpClampsBelow", lerp(2.f, 4.f, -1.f), 2.f},
    {"LerpClampsAbove", lerp(2.f, 4.f, 3.f), 4.f},
    {"LerpMiddle", lerp(2.f, 4.f, 0.25f), 2.5f},
    {"LerpAngleTakesTheShortWay", lerpAngle(350.f, 10.f, 0.5f), 360.f},
    {"MoveTowardsStopsAtTarget", moveTowards(0.f, 1.f, 5.f), 1.f},
    {"MoveTowardsStepsDown", moveTowards(3.f, 0.f, 1.f), 2.f},
    {"DeltaAngleWraps", deltaAngle(350.f, 10.f), 20.f},
    {"DeltaAngleNegative", deltaAngle(10.f, 350.f), -20.f},
    {"DeltaAngleHalfTurn", std::fabs(deltaAngle(0.f, 180.f)), 180.f},
    {"Wrap360Negative", wrapAngle360(-90.f), 270.f},
    {"Wrap360Large", wrapAngle360(725.f), 5.f},
    {"Wrap180", wrapAngle180(270.f), -90.f},
    {"RepeatNegative", repeat(-0.5f, 2.f), 1.5f},
    {"AngleBetweenVectors", angle(Vec3(1, 0, 0), Vec3(0, 0, 1)), 90.f},
    {"AngleWithZeroVector", angle(Vec3(0), Vec3(0, 0, 1)), 0.f},
    {"SignedAngleAboutUp", signedAngle(kForward, kRight, kUp), 90.f},
    {"SignedAngleOtherWay", signedAngle(kRight, kForward, kUp), -90.f},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Math, Scalars, ::testing::ValuesIn(kScalars),
                         [](const auto& p) { return std::string(p.param.name); });

// Euler angles apply z, then x, then y; y turns toward +x, x pitches forward down.
struct EulerCase {
    const char* name;
    Vec3 degrees;
    Vec3 forward;
};

class Eulers : public ::testing::TestWithParam<EulerCase> {};

TEST_P(Eulers, RotateForwardAndRoundTrip) {
    Quat q = euler(GetParam().degrees);
    expectVec(q * kForward, GetParam().forward);
    Quat back = euler(eulerAngles(q));
    // Compares rotations rather than angle triples, because different Euler triples can describe
    // the same rotation.
    EXPECT_LT(angle(q, back), 0.01f);
}

// In PitchThenYaw, pitching 45 down takes forward to (0, -0.707, 0.707), and the yaw of 90 then
// carries its z part onto x. AllThree builds its expected vector from single-axis turns instead.
const EulerCase kEulers[] = {
    {"Identity", {0, 0, 0}, {0, 0, 1}},
    {"YawRight", {0, 90, 0}, {1, 0, 0}},
    {"PitchDown", {90, 0, 0}, {0, -1, 0}},
    {"PitchUp", {-45, 0, 0}, {0, 0.70711f, 0.70711f}},
    {"RollKeepsForward", {0, 0, 30}, {0, 0, 1}},
    {"PitchThenYaw", {45, 90, 0}, {0.70711f, -0.70711f, 0}},
    {"AllThree",
     {20, 200, 75},
     euler(0, 200, 0) * (euler(20, 0, 0) * (euler(0, 0, 75) * kForward))},
};

INSTANTIATE_TEST_SUITE_P(Math, Eulers, ::testing::ValuesIn(kEulers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MathEuler, AnglesComeBackInZeroTo360) {
    Vec3 e = eulerAngles(euler(-30.f, -60.f, -10.f));
    for (float v : {e.x, e.y, e.z}) {
        EXPECT_GE(v, 0.f);
        EXPECT_LT(v, 360.f);
    }
    // Each angle comes back one full turn higher: -30 + 360 = 330, and likewise 300 and 350.
    expectVec(e, {330.f, 300.f, 350.f}, 0.01f);
}

TEST(MathRotation, LookRotationFacesTheDirection) {
    // The last direction is almost straight down, nearly parallel to a vertical up axis.
    for (Vec3 d : {Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(1, 2, 3), Vec3(0, -1, 0.001f)}) {
        Quat q = lookRotation(d);
        expectVec(q * kForward, glm::normalize(d));
    }
}

TEST(MathRotation, SlerpClampsAndRotateTowardsCapsTheStep) {
    Quat a = euler(0, 0, 0), b = euler(0, 90, 0);
    EXPECT_LT(angle(slerp(a, b, 2.f), b), 0.01f);
    EXPECT_NEAR(angle(slerp(a, b, 0.5f), a), 45.f, 0.01f);
    EXPECT_NEAR(angle(lerp(a, b, 0.5f), a), 45.f, 0.01f);
    EXPECT_NEAR(angle(rotateTowards(a, b, 10.f), a), 10.f, 0.01f);
    // A step of 100 exceeds the 90 degrees between a and b, so it must end on b.
    EXPECT_LT(angle(rotateTowards(a, b, 100.f), b), 0.01f);
}

TEST(MathSmoothDamp, ReachesTheTargetWithoutOvershoot) {
    float x = 0.f, v = 0.f;
    float highest = 0.f;
    for (int i = 0; i < 600; ++i) {
        // v is updated by the call and must be kept between frames; 600 frames are ten seconds,
        // over thirty smoothing times.
        x = smoothDamp(x, 10.f, v, 0.3f, 1.f / 60.f);
        highest = std::max(highest, x);
    }
    EXPECT_NEAR(x, 10.f, 1e-3f);
    EXPECT_LE(highest, 10.f + 1e-4f);
}

TEST(MathSmoothDamp, ZeroFrameTimeStandsStill) {
    float v = 3.f;
    EXPECT_FLOAT_EQ(smoothDamp(1.f, 10.f, v, 0.3f, 0.f), 1.f);
    Vec3 vv(0.f);
    expectVec(smoothDamp(Vec3(1), Vec3(5), vv, 0.2f, 0.f), Vec3(1));
}

TEST(MathSmoothDamp, AngleGoesTheShortWay) {
    float a = 350.f, v = 0.f;
    for (int i = 0; i < 300; ++i) a = smoothDampAngle(a, 10.f, v, 0.1f, 1.f / 60.f);
    // Turning up through 360 can leave a near 370, which wraps to 10.
    EXPECT_NEAR(wrapAngle360(a), 10.f, 0.01f);
}

}  // namespace
}  // namespace tq::math
