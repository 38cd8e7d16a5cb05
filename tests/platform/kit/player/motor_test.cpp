#include <gtest/gtest.h>

#include <cmath>

#include "player_fixture.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/water_zone.h"
#include "platform/physics/character_mover.h"

namespace tq::test {
namespace {

// --- speeds ---------------------------------------------------------------------

struct SpeedCase {
    const char* name;
    const char* held;    // button held while walking, or null
    const char* tapped;  // button tapped once before walking, or null
    float forward;       // Vertical axis
    float expected;      // metres per second with the default tuning
    bool sprinting, crouched, prone;
};

class MotorSpeed : public PlayerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(MotorSpeed, CoversTheStanceSpeedOnFlatGround) {
    const SpeedCase& c = GetParam();
    spawn();
    if (c.tapped) {
        tap(c.tapped);
        run(0.5);  // the capsule reaches its stance height
    }
    if (c.held) engine.input().press(c.held);
    move(0.f, c.forward);
    run(0.5);  // up to speed
    Vec3 start = position();
    run(1.0);
    float speed = planar(position() - start);
    EXPECT_NEAR(speed, c.expected, 0.15f);
    EXPECT_EQ(motor().isSprinting, c.sprinting);
    EXPECT_EQ(motor().isCrouched, c.crouched);
    EXPECT_EQ(motor().isProne, c.prone);
    EXPECT_TRUE(motor().moving);
    EXPECT_TRUE(motor().grounded);
    // Forward is +z at yaw 0; backwards goes -z.
    EXPECT_GT((position() - start).z * c.forward, 0.f);
}

INSTANTIATE_TEST_SUITE_P(
    Stances, MotorSpeed,
    ::testing::Values(SpeedCase{"Walk", nullptr, nullptr, 1.f, 4.f, false, false, false},
                      SpeedCase{"WalkBackwards", nullptr, nullptr, -1.f, 2.8f, false, false, false},
                      SpeedCase{"Sprint", "Left Shift", nullptr, 1.f, 7.f, true, false, false},
                      SpeedCase{"SprintBackwardsWalks", "Left Shift", nullptr, -1.f, 2.8f, false,
                                false, false},
                      SpeedCase{"Crouch", nullptr, "C", 1.f, 2.f, false, true, false},
                      SpeedCase{"Prone", nullptr, "Z", 1.f, 1.f, false, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerTest, WalksWhereTheViewFacesAndTheBodyTurnsWithIt) {
    spawn(Vec3(0.f, 0.02f, 0.f), 90.f);  // facing +x
    move(0.f, 1.f);
    run(1.0);
    EXPECT_GT(position().x, 3.f);
    EXPECT_NEAR(position().z, 0.f, 0.05f);
    // The body's right axis is the view's, so strafing right goes -z here.
    EXPECT_NEAR(rig.player->transform().right().z, -1.f, 1e-3f);
    move(1.f, 0.f);
    float z = position().z;
    run(0.5);
    EXPECT_LT(position().z, z - 1.f);
}

TEST_F(PlayerTest, SprintingNeedsForwardInputAndStandsUpFromACrouch) {
    spawn();
    tap("C");
    run(0.5);
    ASSERT_TRUE(motor().isCrouched);
    engine.input().press("Left Shift");
    move(0.f, 1.f);
    run(1.0);
    EXPECT_FALSE(motor().isCrouched);
    EXPECT_TRUE(motor().isSprinting);
    move(0.f, 0.f);
    run(0.1);
    EXPECT_FALSE(motor().isSprinting);
}

// --- stance ---------------------------------------------------------------------

TEST_F(PlayerTest, CrouchAndProneLowerTheEyeAndTheBody) {
    spawn();
    const float standEye = motor().midPos;
    const float standTop = rig.body->height();
    EXPECT_NEAR(standEye, 1.8f * 0.9f, 1e-3f);

    tap("C");
    run(0.6);
    EXPECT_NEAR(rig.body->height(), motor().crouchingHeight, 1e-3f);
    EXPECT_NEAR(motor().midPos, motor().crouchingHeight * 0.9f, 1e-3f);
    EXPECT_LT(motor().midPos, standEye - 0.4f);
    // The eye goes down; the feet stay on the floor (the player camera's
    // tests show the view following it).
    EXPECT_NEAR(position().y, 0.f, 0.05f);

    tap("Z");
    run(0.6);
    EXPECT_TRUE(motor().isProne);
    EXPECT_LT(motor().midPos, motor().crouchingHeight * 0.9f - 0.3f);

    tap("Z");
    run(0.8);
    EXPECT_EQ(motor().stance(), PlayerMotor::Stance::Standing);
    EXPECT_NEAR(rig.body->height(), standTop, 1e-3f);
    EXPECT_NEAR(motor().midPos, standEye, 1e-3f);
}

TEST_F(PlayerTest, StaysCrouchedUnderALowRoof) {
    spawn();
    tap("C");
    run(0.6);
    // A slab 1.5 m up, where a standing head would be.
    box("Roof", Vec3(0.f, 1.75f, 0.f), Vec3(4.f, 0.5f, 4.f));
    tap("C");
    run(0.6);
    EXPECT_TRUE(motor().isCrouched);
    EXPECT_LT(rig.body->height(), 1.5f);
    // Out from under it the same request works.
    box("Open", Vec3(30.f, -0.5f, 0.f), Vec3(1.f, 1.f, 1.f));  // harmless extra geometry
    motor().teleport(Vec3(10.f, 0.02f, 0.f), 0.f);
    run(0.1);
    tap("C");
    run(0.8);
    EXPECT_FALSE(motor().isCrouched);
    EXPECT_NEAR(rig.body->height(), motor().standingHeight, 1e-3f);
}

// --- jumping and falling ---------------------------------------------------------

TEST_F(PlayerTest, JumpLeavesTheGroundAndLandsMeasuringTheFall) {
    spawn();
    ASSERT_TRUE(motor().grounded);
    tap("Space");
    EXPECT_TRUE(motor().jumping);
    EXPECT_FALSE(motor().grounded);
    float peak = 0.f;
    float maxFall = 0.f;
    int frames = 0;
    while (!motor().grounded && frames++ < 180) {
        frame();
        peak = std::max(peak, position().y);
        maxFall = std::max(maxFall, motor().fallingDistance);
    }
    ASSERT_TRUE(motor().grounded) << "never landed";
    // v^2 / 2g with the mover's 5 m/s and 9.81 m/s^2.
    EXPECT_NEAR(peak, 25.f / (2.f * 9.81f), 0.1f);
    // The last airborne frame ends a frame's drop above the floor.
    EXPECT_NEAR(maxFall, peak, 0.15f);
    EXPECT_NEAR(motor().lastLandingFall, peak, 0.1f);
    EXPECT_FALSE(motor().jumping);
    EXPECT_FLOAT_EQ(motor().fallingDistance, 0.f);
    EXPECT_NEAR(motor().lastLandingTime, engine.time().time, 2 * kFrame);
}

TEST_F(PlayerTest, AJumpFromACrouchStandsUpInstead) {
    spawn();
    tap("C");
    run(0.5);
    tap("Space");
    EXPECT_FALSE(motor().jumping);
    EXPECT_TRUE(motor().grounded);
    EXPECT_EQ(motor().stance(), PlayerMotor::Stance::Standing);
}

TEST_F(PlayerTest, FallingOffALedgeIsMeasuredFromWhereTheFallBegan) {
    box("Ledge", Vec3(0.f, 2.5f, 0.f), Vec3(2.f, 5.f, 2.f));  // top at 5 m
    spawn(Vec3(0.f, 5.02f, 0.f));
    ASSERT_TRUE(motor().grounded);
    move(0.f, 1.f);
    run(0.6);
    move(0.f, 0.f);
    for (int i = 0; i < 240 && !motor().grounded; ++i) frame();
    run(0.2);
    EXPECT_NEAR(position().y, 0.f, 0.05f);
    // The round bottom rolls a little way down the edge before it lets go.
    EXPECT_NEAR(motor().lastLandingFall, 4.85f, 0.2f);
    EXPECT_FALSE(motor().jumping);
}

// --- walls ------------------------------------------------------------------------

TEST_F(PlayerTest, AWallStopsTheBodyAndItSlidesAlong) {
    box("Wall", Vec3(3.5f, 2.f, 0.f), Vec3(1.f, 4.f, 20.f));  // near face at x = 3
    spawn();
    move(1.f, 0.f);  // strafe right, +x at yaw 0
    run(2.0);
    EXPECT_NEAR(position().x, 3.f - 0.35f, 0.05f);
    move(1.f, 1.f);
    float z = position().z;
    run(1.0);
    EXPECT_LT(position().x, 3.f - 0.3f);
    EXPECT_GT(position().z - z, 2.f);  // most of the diagonal speed goes along the wall
}

// --- lean -------------------------------------------------------------------------

struct LeanCase {
    const char* name;
    const char* button;
    float sign;
};

class MotorLean : public PlayerTest, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(MotorLean, MovesTheHeadAndTheViewSideways) {
    const LeanCase& c = GetParam();
    spawn();
    engine.input().press(c.button);
    run(0.5);
    EXPECT_NEAR(motor().leanAmount, c.sign, 1e-4f);
    EXPECT_NEAR(motor().leanPos, c.sign * motor().leanDistance, 1e-4f);
    Transform& head = *motor().leanPivotTransform();
    EXPECT_NEAR(head.localPosition().x, c.sign * motor().leanDistance, 1e-4f);
    EXPECT_NEAR(motor().eyePosition().x, c.sign * motor().leanDistance, 0.05f);
    engine.input().release(c.button);
    run(0.5);
    EXPECT_NEAR(motor().leanAmount, 0.f, 1e-4f);
    EXPECT_NEAR(motor().eyePosition().x, 0.f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Sides, MotorLean,
                         ::testing::Values(LeanCase{"Left", "Q", -1.f}, LeanCase{"Right", "E", 1.f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerTest, AWallBesideTheHeadLimitsTheLean) {
    box("Wall", Vec3(0.35f + 0.25f + 0.5f, 2.f, 0.f), Vec3(1.f, 4.f, 4.f));  // face 0.25 m off the body
    spawn();
    engine.input().press("E");
    run(0.5);
    // The head (radius 0.18) stops at the face at x = 0.6, short of a full lean.
    EXPECT_GT(motor().leanPos, 0.3f);
    EXPECT_LT(motor().leanPos, motor().leanDistance - 0.01f);
    EXPECT_LE(motor().leanPos + 0.18f, 0.6f + 1e-3f);
    engine.input().release("E");
    engine.input().press("Q");
    run(0.5);
    EXPECT_NEAR(motor().leanAmount, -1.f, 1e-4f);  // the open side leans fully
}

// --- water --------------------------------------------------------------------------

class WaterTest : public PlayerTest {
protected:
    // A pool over the floor from x = 5 to 25, surface 2 m up.
    WaterZone& pool(float surface = 2.f) {
        GameObject& o = engine.createObject("Water");
        o.transform().setPosition(Vec3(15.f, surface * 0.5f, 0.f));
        auto& b = o.addComponent<BoxCollider>();
        b.setSize(Vec3(20.f, surface, 20.f));
        return o.addComponent<WaterZone>();
    }
};

TEST_F(WaterTest, SwimsInDeepWaterAndWadesOut) {
    WaterZone& water = pool();
    EXPECT_NEAR(water.surfaceHeight(), 2.f, 1e-5f);
    spawn(Vec3(0.f, 0.02f, 0.f), 90.f);
    move(0.f, 1.f);
    for (int i = 0; i < 240 && !motor().swimming; ++i) frame();
    ASSERT_TRUE(motor().swimming);
    EXPECT_EQ(motor().water(), &water);
    move(0.f, 0.f);
    run(2.0);
    // Afloat: feet under the surface by the float depth, eye above it.
    EXPECT_NEAR(position().y, 2.f - motor().floatDepth, 0.05f);
    EXPECT_GT(motor().eyePosition().y, water.surfaceHeight());
    EXPECT_FALSE(water.viewUnderwater);
    EXPECT_FALSE(motor().grounded);
    EXPECT_FLOAT_EQ(motor().fallingDistance, 0.f);

    move(0.f, 1.f);
    run(0.5);
    Vec3 start = position();
    run(1.0);
    EXPECT_NEAR(planar(position() - start), motor().swimSpeed, 0.15f);
    EXPECT_FALSE(motor().isSprinting);

    // Out of the far side (x = 25): back on foot, walking.
    motor().teleport(Vec3(26.f, 0.02f, 0.f), 90.f);
    run(1.0);
    EXPECT_FALSE(motor().swimming);
    EXPECT_EQ(motor().water(), nullptr);
    EXPECT_TRUE(motor().grounded);
}

TEST_F(WaterTest, ShallowWaterIsWalked) {
    pool(0.8f);
    spawn(Vec3(10.f, 0.02f, 0.f));
    run(0.5);
    EXPECT_NE(motor().water(), nullptr);
    EXPECT_FALSE(motor().swimming);
    EXPECT_TRUE(motor().grounded);
}

TEST_F(WaterTest, TheViewIsUnderwaterUntilTheBodyFloatsUp) {
    WaterZone& water = pool(6.f);
    spawn(Vec3(10.f, 0.02f, 0.f));  // eye 1.6 m up in 6 m of water
    EXPECT_TRUE(water.viewUnderwater);
    EXPECT_TRUE(WaterZone::anyViewUnderwater(engine));
    run(4.0);
    EXPECT_TRUE(motor().swimming);
    // Placing the view is the player camera's work; put it at the eye here.
    rig.lookPivot->transform().setPosition(motor().eyePosition());
    frame();
    EXPECT_FALSE(water.viewUnderwater);
    EXPECT_FALSE(WaterZone::anyViewUnderwater(engine));
}

// --- input and death ---------------------------------------------------------------------

TEST_F(PlayerTest, DisabledInputStopsMovement) {
    spawn();
    move(0.f, 1.f);
    rig.input->inputEnabled = false;
    run(1.0);
    EXPECT_NEAR(planar(position()), 0.f, 1e-3f);
    EXPECT_FALSE(motor().moving);
    EXPECT_FLOAT_EQ(motor().inputY, 0.f);
    rig.input->inputEnabled = true;
    run(1.0);
    EXPECT_GT(position().z, 2.f);
}

TEST_F(PlayerTest, DeathDropsTheViewToTheGroundAndStopsInput) {
    spawn();
    move(0.f, 1.f);
    run(0.5);
    motor().kill();
    EXPECT_TRUE(motor().dead());
    EXPECT_FALSE(rig.input->inputEnabled);
    run(1.5);
    Vec3 resting = position();
    run(1.0);
    EXPECT_NEAR(planar(position() - resting), 0.f, 1e-3f);
    EXPECT_NEAR(motor().midPos, motor().deadEyeHeight, 1e-4f);
    EXPECT_NEAR(motor().eyePosition().y - position().y, motor().deadEyeHeight, 0.01f);
    EXPECT_NEAR(rig.body->height(), motor().deadHeight, 1e-3f);
    EXPECT_TRUE(motor().grounded);
    // Jumping, crouching and leaning are input too.
    engine.input().press("E");
    tap("Space");
    run(0.3);
    EXPECT_FALSE(motor().jumping);
    EXPECT_FLOAT_EQ(motor().leanAmount, 0.f);

    motor().revive();
    EXPECT_TRUE(rig.input->inputEnabled);
    run(1.0);
    EXPECT_NEAR(rig.body->height(), motor().standingHeight, 1e-3f);
}

TEST_F(PlayerTest, APausedGameDoesNotMoveTheBody) {
    spawn();
    move(0.f, 1.f);
    engine.time().setTimeScale(0.0);
    run(1.0);
    EXPECT_NEAR(planar(position()), 0.f, 1e-4f);
    engine.time().setTimeScale(1.0);
    run(1.0);
    EXPECT_GT(position().z, 2.f);
}

TEST_F(PlayerTest, TeleportMovesTheBodyAndStampsTheLook) {
    spawn();
    run(0.5);
    motor().teleport(Vec3(20.f, 0.02f, -4.f), 180.f);
    EXPECT_NEAR(position().x, 20.f, 1e-4f);
    EXPECT_FLOAT_EQ(rig.look->yaw, 180.f);
    EXPECT_DOUBLE_EQ(rig.look->playerMovedTime, engine.time().time);
    EXPECT_DOUBLE_EQ(motor().lastMoveScriptedTime, engine.time().time);
    move(0.f, 1.f);
    run(1.0);
    EXPECT_LT(position().z, -6.f);  // facing -z now
}

}  // namespace
}  // namespace tq::test
