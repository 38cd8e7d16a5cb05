/*
 * Builds a player in each test, feeds it mouse, button and axis input, steps the engine at a fixed
 * frame, and checks what reaches the camera, the figure and the weapon holder. State is read from
 * the components the rig points to, and often from the camera's transform or field of view as
 * well, so a value that is computed but never applied is caught too. Input has to be queued before
 * the frame that should consume it. Mouse motion counts for one frame, while buttons and axes hold
 * until they are changed. Exact comparisons mark values that must land on their target; tolerances
 * mark eased or derived ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/origin_shifter.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/view_animator.h"
#include "platform/kit/weapon_sway.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace tq::test {
namespace {

// --- the rig ---------------------------------------------------------------------

TEST_F(PlayerTest, BuildsTheBodyTheCameraAndTheWeaponHolder) {
    spawn(Vec3(3.f, 0.02f, -2.f), 45.f);
    EXPECT_EQ(engine.find("Player"), rig.player);
    EXPECT_EQ(engine.findWithTag("Player"), rig.player);
    EXPECT_EQ(rig.player->layer(), kit::kPlayerLayer);
    EXPECT_EQ(rig.motor->bodyCollider.get(), rig.body);
    EXPECT_EQ(rig.player->getComponent<CapsuleCollider>(), rig.body);
    EXPECT_EQ(render::Camera::main(engine), rig.cameraComponent);
    EXPECT_TRUE(rig.camera->compareTag("MainCamera"));
    EXPECT_NE(rig.camera->getComponent<audio::AudioListener>(), nullptr);
    // The camera's parent carries the look; the weapon holder is under the camera.
    EXPECT_EQ(rig.camera->transform().parent(), &rig.lookPivot->transform());
    EXPECT_EQ(rig.lookPivot->getComponent<LookController>(), rig.look);
    EXPECT_EQ(rig.lookPivot->getComponent<ViewAnimator>(), rig.viewAnimator);
    EXPECT_EQ(rig.weapons->name(), "Weapons");
    EXPECT_EQ(rig.weapons->transform().parent(), &rig.camera->transform());
    EXPECT_EQ(rig.weapons->transform().childCount(), 0u);
    EXPECT_EQ(rig.weapons->getComponent<WeaponSway>(), rig.sway);
    EXPECT_NE(rig.player->getComponent<OriginShifter>(), nullptr);
    EXPECT_EQ(engine.find("Player/LeanPivot"), rig.motor->leanPivot.get());
    // The eye starts where the body stands, facing its yaw.
    Vec3 eye = rig.lookPivot->transform().position();
    EXPECT_NEAR(eye.x, 3.f, 1e-3f);
    // The eye is measured relative to the body because the body settles from 0.02 m up during
    // spawn, so an absolute height would depend on where it came to rest.
    EXPECT_NEAR(eye.y - rig.player->transform().position().y, rig.motor->midPos, 0.01f);
    Vec3 f = rig.camera->transform().forward();
    // Forward is (sin yaw, 0, cos yaw) on level view, so at 45 degrees x and z are both about
    // 0.707. Mixing up the two axes would not show here; the 90 degree turn further down tells
    // them apart.
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-3f);
}

// --- look ----------------------------------------------------------------------

struct PitchCase {
    const char* name;
    float mouseY;   // one frame of mouse motion
    float pitch;    // where it ends, degrees
};

// Each parameter runs on a newly constructed fixture, so pitch left by one case can't carry over
// into the next.
class LookPitch : public PlayerTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(LookPitch, StaysWithinItsLimits) {
    const PitchCase& c = GetParam();
    spawn();
    engine.input().addAxisDelta("Mouse Y", c.mouseY);
    frame();
    EXPECT_FLOAT_EQ(rig.look->pitch, c.pitch);
    // The camera looks where the pitch says.
    float seen = glm::degrees(std::asin(rig.camera->transform().forward().y));
    // Forward has unit length, so the arcsine of its y is the elevation angle; positive pitch
    // therefore has to mean looking up.
    EXPECT_NEAR(seen, c.pitch, 0.5f);
}

// At sensitivity 2 a motion of 5 gives 10 degrees. A motion of 500 would give 1000 degrees and is
// held at 80, the same limit in both directions.
INSTANTIATE_TEST_SUITE_P(
    Mouse, LookPitch,
    ::testing::Values(PitchCase{"Up", 5.f, 10.f}, PitchCase{"Down", -5.f, -10.f},
                      PitchCase{"FarUp", 500.f, 80.f}, PitchCase{"FarDown", -500.f, -80.f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerTest, MouseTurnsTheViewAndTheWalkingDirection) {
    spawn();
    engine.input().addAxisDelta("Mouse X", 45.f);  // 90 degrees at sensitivity 2
    frame();
    EXPECT_FLOAT_EQ(rig.look->yaw, 90.f);
    EXPECT_FLOAT_EQ(rig.look->horizontalDelta, 90.f);
    EXPECT_NEAR(rig.camera->transform().forward().x, 1.f, 1e-3f);
    // A frame without new motion must clear the per-frame delta while the yaw itself stays. The
    // walk that follows goes along +x, which shows the turn was kept.
    frame();
    EXPECT_FLOAT_EQ(rig.look->horizontalDelta, 0.f);
    move(0.f, 1.f);
    run(1.0);
    EXPECT_GT(position().x, 3.f);
}

TEST_F(PlayerTest, RecoilKicksTheViewUpAndSettles) {
    spawn();
    rig.look->addRecoil(4.f, 1.f);
    // The kick builds up over frames, so it is checked after six of them and not straight after
    // the call.
    run(0.1);
    EXPECT_GT(rig.look->recoilPitch, 1.f);
    EXPECT_GT(glm::degrees(std::asin(rig.camera->transform().forward().y)), 1.f);
    EXPECT_FLOAT_EQ(rig.look->pitch, 0.f);  // the aim itself is untouched
    run(1.5);
    EXPECT_NEAR(rig.look->recoilPitch, 0.f, 0.01f);
    EXPECT_NEAR(rig.look->recoilYaw, 0.f, 0.01f);
    // No frame runs between this call and the check, so addRecoil itself has to keep the NaN out.
    // Once stored, it would spread through later arithmetic and never decay.
    rig.look->addRecoil(std::numeric_limits<float>::quiet_NaN(), 0.f);
    EXPECT_TRUE(std::isfinite(rig.look->recoilX));
}

TEST_F(PlayerTest, ThirdPersonLeavesThePivotToTheCamera) {
    spawn();
    rig.look->thirdPerson = true;
    // Captured before the first third-person frame. The walk and the turn below would both move
    // the pivot if the look or the motor still drove it.
    Quat before = rig.lookPivot->transform().rotation();
    Vec3 at = rig.lookPivot->transform().position();
    engine.input().addAxisDelta("Mouse X", 20.f);
    move(0.f, 1.f);
    run(0.5);
    EXPECT_FLOAT_EQ(rig.look->yaw, 40.f);  // still integrates for the orbit
    EXPECT_NEAR(math::angle(before, rig.lookPivot->transform().rotation()), 0.f, 1e-3f);
    EXPECT_EQ(rig.lookPivot->transform().position(), at);
    // The figure shows in third person and hides again in first.
    EXPECT_TRUE(rig.avatar->visible());
    auto* mesh = engine.find("Player/Avatar")->getComponent<render::MeshRenderer>();
    EXPECT_TRUE(mesh->enabled());
    rig.look->thirdPerson = false;
    // Changing the flag is not enough by itself here; the figure's visibility is checked after a
    // frame has run.
    frame();
    EXPECT_FALSE(rig.avatar->visible());
    EXPECT_FALSE(mesh->enabled());
}

TEST_F(PlayerTest, PausedLookIgnoresTheMouse) {
    spawn();
    // The engine still steps at time scale 0, so this catches a look that applies mouse motion
    // without regard to the pause.
    engine.time().setTimeScale(0.0);
    engine.input().addAxisDelta("Mouse X", 20.f);
    frame();
    EXPECT_FLOAT_EQ(rig.look->yaw, 0.f);
}

// --- zoom -----------------------------------------------------------------------

TEST_F(PlayerTest, AimingZoomsTheFieldOfViewAndBack) {
    spawn();
    EXPECT_FLOAT_EQ(rig.cameraComponent->fieldOfView, 65.f);
    engine.input().press("Mouse Right");
    frame();
    EXPECT_TRUE(rig.aimZoom->zoomed);
    float first = rig.cameraComponent->fieldOfView;
    EXPECT_LT(first, 65.f);
    EXPECT_GT(first, 45.f);  // eases, not a jump
    run(1.0);
    // Exact equality means the ease has to finish on the target and not merely creep towards it.
    EXPECT_FLOAT_EQ(rig.cameraComponent->fieldOfView, rig.aimZoom->defaultAimFov);
    EXPECT_FALSE(rig.aimZoom->scopeOverlay);
    EXPECT_LT(rig.aimZoom->bobPositionY, 1.f);
    // Mouse sensitivity shrinks with the field of view: 45 / 65 is about 0.69, so the same hand
    // motion turns the view less while zoomed.
    EXPECT_NEAR(rig.look->sensitivityScale, 45.f / 65.f, 1e-3f);
    engine.input().release("Mouse Right");
    run(1.0);
    EXPECT_FALSE(rig.aimZoom->zoomed);
    EXPECT_FLOAT_EQ(rig.cameraComponent->fieldOfView, 65.f);
    EXPECT_FLOAT_EQ(rig.aimZoom->bobPositionY, 1.f);
}

TEST_F(PlayerTest, AScopedWeaponZoomsFurtherAndShowsTheScope) {
    spawn();
    rig.aimZoom->setAimTarget(18.f, true);
    engine.input().press("Mouse Right");
    frame();
    EXPECT_FALSE(rig.aimZoom->scopeOverlay);  // not until the zoom arrives
    run(1.0);
    EXPECT_FLOAT_EQ(rig.cameraComponent->fieldOfView, 18.f);
    EXPECT_TRUE(rig.aimZoom->scopeOverlay);
    engine.input().release("Mouse Right");
    // One frame is enough here: the overlay goes as soon as aiming ends and doesn't wait for the
    // view to widen again.
    frame();
    EXPECT_FALSE(rig.aimZoom->scopeOverlay);
}

struct AimTargetCase {
    const char* name;
    float fov;
    float expected;
};

class AimTarget : public PlayerTest, public ::testing::WithParamInterface<AimTargetCase> {};

// The result is read without stepping a frame, so the fallback can't depend on a later update.
TEST_P(AimTarget, BadFieldsOfViewFallBackToTheDefault) {
    spawn();
    rig.aimZoom->setAimTarget(GetParam().fov, false);
    EXPECT_FLOAT_EQ(rig.aimZoom->aimFov(), GetParam().expected);
}

// NaN needs its own case because every ordered comparison with it is false, so a plain range check
// can let it through. Zero and 500 lie outside the usable range on either side, and 30 passes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Values, AimTarget,
    ::testing::Values(AimTargetCase{"Good", 30.f, 30.f},
                      AimTargetCase{"NaN", std::numeric_limits<float>::quiet_NaN(), 45.f},
                      AimTargetCase{"Zero", 0.f, 45.f}, AimTargetCase{"Huge", 500.f, 45.f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerTest, SprintingOrDeadCannotAim) {
    spawn();
    engine.input().press("Mouse Right");
    engine.input().press("Left Shift");
    move(0.f, 1.f);
    run(0.5);
    EXPECT_TRUE(rig.motor->isSprinting);
    EXPECT_FALSE(rig.aimZoom->zoomed);
    EXPECT_FLOAT_EQ(rig.cameraComponent->fieldOfView, 65.f);
    // The aim button has been held all along, so zooming must begin once sprinting ends, without a
    // second press.
    engine.input().release("Left Shift");
    run(0.5);
    EXPECT_TRUE(rig.aimZoom->zoomed);
    rig.motor->kill();
    run(0.2);
    EXPECT_FALSE(rig.aimZoom->zoomed);
}

// --- bob and sway ------------------------------------------------------------------

TEST_F(PlayerTest, WalkingBobsTheViewAndStandingStillDoesNot) {
    spawn();
    run(0.5);
    EXPECT_FLOAT_EQ(rig.viewAnimator->camPositionY, 0.f);
    move(0.f, 1.f);
    float low = 1e9f, high = -1e9f;
    // Counting starts before the half-second warm-up, so it spans 2.5 seconds. At 4 m/s that is at
    // most about 10 m, or 12.5 steps at two per 1.6 m stride, which still fits under the upper
    // bound.
    int stepsBefore = rig.viewAnimator->footsteps;
    run(0.5);
    for (int i = 0; i < 120; ++i) {
        frame();
        low = std::min(low, rig.viewAnimator->camPositionY);
        high = std::max(high, rig.viewAnimator->camPositionY);
    }
    // The full swing from lowest to highest is compared, so the check doesn't depend on where in
    // the cycle sampling began.
    EXPECT_GT(high - low, 0.5f * rig.viewAnimator->bobHeight);
    // Two seconds at 4 m/s with a 1.6 m stride: five cycles, ten steps, give or take.
    int steps = rig.viewAnimator->footsteps - stepsBefore;
    EXPECT_GE(steps, 9);
    EXPECT_LE(steps, 14);
    move(0.f, 0.f);
    run(1.0);
    EXPECT_FLOAT_EQ(rig.viewAnimator->camPositionY, 0.f);
    EXPECT_EQ(rig.viewAnimator->camAngles, Vec3(0.f));
}

TEST_F(PlayerTest, TheWeaponLagsBehindATurnAndReturns) {
    spawn();
    // Taken as a copy, so the later comparisons use the rest position from before the turn.
    const Vec3 rest = rig.sway->restPosition;
    engine.input().addAxisDelta("Mouse X", 5.f);  // turn right
    frame();
    EXPECT_LT(rig.sway->localSide, 0.f);
    // The offset must reach the holder's transform, not just the sway's own field. A right turn
    // leaves the weapon to the left, hence the smaller x.
    EXPECT_LT(rig.weapons->transform().localPosition().x, rest.x);
    run(1.5);
    EXPECT_NEAR(rig.sway->localSide, 0.f, 1e-3f);
    EXPECT_NEAR(glm::length(rig.weapons->transform().localPosition() - rest), 0.f, 1e-3f);
    // A big flick stays within the limit.
    engine.input().addAxisDelta("Mouse X", -400.f);
    // This is 800 degrees of turn in a single frame, far more than the sway may follow. The
    // opposite direction gives the other sign, so the magnitude is what gets compared.
    frame();
    EXPECT_LE(std::abs(rig.sway->localSide), rig.sway->swayLimit + 1e-6f);
}

TEST_F(PlayerTest, SprintingCarriesTheWeaponLow) {
    spawn();
    engine.input().press("Left Shift");
    move(0.f, 1.f);
    run(1.0);
    // A negative raise is a lowered weapon, and sprintLower holds the distance as a positive
    // amount.
    EXPECT_NEAR(rig.aimZoom->raise, -rig.aimZoom->sprintLower, 1e-3f);
    move(0.f, 0.f);
    engine.input().release("Left Shift");
    run(1.5);
    EXPECT_NEAR(rig.aimZoom->raise, 0.f, 1e-3f);
}

}  // namespace
}  // namespace tq::test
