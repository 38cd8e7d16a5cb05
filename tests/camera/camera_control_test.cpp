/*
 * Drives a CameraControl on a built and armed player through simulated input and fixed 60 Hz
 * frames, then compares the resulting view with expected distances, angles and flags. A shared
 * fixture owns the engine, the log capture and the player rig; a case calls build first, which
 * wires the camera and fills the rig, and then presses buttons or moves objects and runs frames.
 * Many cases first run past the opening moments of the level, because the follow, the roll and the
 * landing dip behave differently there. Parameterised tables cover the variants of one behaviour,
 * such as walls, scrolling and aiming.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "camera/camera_control.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/arm_player.h"
#include "platform/kit/kit_layers.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/origin_shifter.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_builder.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/kit/weapon_sway.h"
#include "platform/physics/collider.h"

namespace tq::test {
namespace {

// The durations and per-frame rates expected below are worked out from this step; changing it
// shifts the frame counts and the single-frame easing values.
constexpr double kFrame = 1.0 / 60.0;
// Given to the camera as its vertical offset and added again by the pitch case to rebuild the
// point the view orbits, so the two must agree.
constexpr float kOrbitHeight = 1.5f;

// A flat floor and the player built as the mission scenes build it, with the
// camera on the main camera; no sideways shift, so distances are plain.
class CameraTest : public ::testing::Test {
protected:
    // The sink is attached before build runs, so lines logged while the camera is being created
    // are captured too.
    void SetUp() override { engine.log().addSink(logged); }

    // Makes a static box from its centre and full size, and returns the collider so that a case
    // can still change its tag or trigger flag.
    BoxCollider& box(const std::string& name, const Vec3& centre, const Vec3& size) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(centre);
        auto& c = o.addComponent<BoxCollider>();
        c.setSize(size);
        c.setStatic(true);
        return c;
    }

    // `wire` may leave out or change scene values before creation.
    template <class Wire>
    CameraControl& build(Wire wire, const Vec3& at = Vec3(0.f, 0.02f, 0.f)) {
        // One unit thick and centred at -0.5, so its top lies at y = 0, just under the default
        // start height of 0.02.
        box("Floor", Vec3(0.f, -0.5f, 0.f), Vec3(200.f, 1.f, 200.f));
        // The batch stays open until build returns, which lets wire change the camera's fields
        // before its creation code reads them. Cases may check the results of creation straight
        // after build, without running a frame.
        Engine::Batch batch(engine);
        kit::PlayerSettings s;
        s.position = at;
        rig = kit::buildPlayer(engine, s);
        arms = kit::armPlayer(engine, *rig.player, *rig.weapons);
        cam = &rig.camera->addComponent<CameraControl>();
        cam->playerObj = rig.player;
        cam->weaponObj = rig.weapons;
        cam->avatarComponent = rig.avatar;
        cam->offset = Vec2(0.f, kOrbitHeight);
        cam->clipMask = layerMask({kit::kWorldLayer});
        // Runs last, so a case can override any of the values set above.
        wire(*cam);
        return *cam;
    }
    CameraControl& build() {
        return build([](CameraControl&) {});
    }

    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame instead of cutting off: 0.15 s is 9 frames even
        // if the division comes out slightly below 9.
        int frames = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < frames; ++i) frame();
    }
    void frame() { engine.step(kFrame); }
    // Runs exactly one frame after the tap, so a caller sees the state of the frame that handled
    // it.
    void tapToggle() {
        engine.input().tap("Tab");
        frame();
    }
    // Enters third person and lets the view ease out to its distance.
    void enterThirdPerson(double settle = 3.0) {
        tapToggle();
        run(settle);
    }

    Vec3 view() const { return rig.camera->transform().position(); }
    Vec3 pivot() const { return rig.lookPivot->transform().position(); }
    // How far behind the point it orbits the view sits, level (the orbit's
    // pitch is 0 unless a case turns it; the orbit height eases during a
    // return).
    float orbitDistance() const {
        // Measured from camPos, not from the player, so smoothing of the follow does not disturb
        // the distance. Height is dropped, which makes this shorter than the true distance once
        // the orbit is pitched.
        Vec3 d = view() - cam->camPos;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    // Euler angles may read 350 where -10 is meant; wrapping gives a roll to one side a negative
    // sign that the cases can compare.
    float rollDegrees() const { return math::wrapAngle180(rig.camera->transform().localEulerAngles().z); }
    WeaponState& weapon() const { return *arms.rack->currentWeaponState; }

    Engine engine;
    std::shared_ptr<CaptureSink> logged = std::make_shared<CaptureSink>();
    kit::PlayerRig rig;
    kit::ArmedPlayer arms;
    // Null until build has run, as are the pointers in the rig that the helpers above dereference.
    CameraControl* cam = nullptr;
};

// --- the angle clamp -------------------------------------------------------------------

struct ClampCase {
    const char* name;
    float angle, min, max, expected;
};

class ClampAngle : public ::testing::TestWithParam<ClampCase> {};

TEST_P(ClampAngle, TakesTheSignedRemainderThenClamps) {
    const ClampCase& c = GetParam();
    EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected);
}

// The remainder after 360 keeps the sign of the angle: -370 gives -10, which lies inside -25 to 85
// and is returned. Wrapping to 0..360 first would give 350 and clamp to 85 instead. 725 gives 5
// and -725 gives -5, and limits of a full turn either way leave both alone.
const ClampCase kClamps[] = {
    {"NegativeRemainderKeepsItsSign", -370.f, -25.f, 85.f, -10.f},
    {"AboveTheRangeGivesMax", 100.f, -25.f, 85.f, 85.f},
    {"BelowTheRangeGivesMin", -30.f, -25.f, 85.f, -25.f},
    {"WideLimitsLeaveTheRemainder", 725.f, -360.f, 360.f, 5.f},
    {"InsideTheRangeUnchanged", 40.f, -25.f, 85.f, 40.f},
    {"FullTurnsOfTheSignKeepTheirSign", -725.f, -360.f, 360.f, -5.f},
};
INSTANTIATE_TEST_SUITE_P(Table, ClampAngle, ::testing::ValuesIn(kClamps),
                         [](const auto& i) { return std::string(i.param.name); });

// A clamp must not turn a broken angle into a plausible limit such as 85, or a caller could no
// longer detect it.
TEST(ClampAngleInput, NonFiniteAnglesComeBackNonFinite) {
    EXPECT_FALSE(std::isfinite(CameraControl::ClampAngle(std::nanf(""), -25.f, 85.f)));
    EXPECT_FALSE(std::isfinite(CameraControl::ClampAngle(std::numeric_limits<float>::infinity(), -25.f, 85.f)));
}

// --- creation and bad set-up ---------------------------------------------------------------

TEST_F(CameraTest, CreationTakesTheWeaponFromTheVitalsAndFindsTheKit) {
    // The weapon object is left out on purpose; creation has to fill it in and, as the last check
    // shows, must not log anything about it.
    build([](CameraControl& c) { c.weaponObj = nullptr; });
    EXPECT_EQ(cam->weaponObj.get(), rig.weapons);
    EXPECT_EQ(cam->vitalsComponent.get(), arms.vitals);
    EXPECT_EQ(cam->motorComponent.get(), rig.motor);
    EXPECT_EQ(cam->lookComponent.get(), rig.look);
    EXPECT_EQ(cam->swayComponent.get(), rig.sway);
    EXPECT_EQ(cam->mainCameraTransform, &rig.camera->transform());
    EXPECT_EQ(cam->avatarObj.get(), rig.avatar->avatarObj.get());
    EXPECT_EQ(cam->currentDistance, 0.f);
    EXPECT_EQ(cam->zoomDistance, 0.f);
    EXPECT_FALSE(logged->contains("CameraControl"));
}

TEST_F(CameraTest, AMissingPlayerIsLoggedOnceAndTheViewHoldsStill) {
    build([](CameraControl& c) { c.playerObj = nullptr; });
    // Taken before the player is moved, so a camera that still followed by some other reference
    // would show up as a changed pivot.
    const Vec3 before = pivot();
    rig.player->transform().setPosition(Vec3(5.f, 0.f, 5.f));
    run(0.5);
    EXPECT_EQ(pivot(), before);
    EXPECT_EQ(logged->count("CameraControl: missing playerObj"), 1u);
}

TEST_F(CameraTest, APlayerDestroyedLaterStopsTheViewWithOneLine) {
    build();
    // The camera follows a live player for 12 frames first, so the loss happens in mid-use. The 30
    // frames afterwards must add one line in total, not one per frame.
    run(0.2);
    engine.destroy(rig.player);
    run(0.5);
    EXPECT_EQ(logged->count("CameraControl: missing playerObj"), 1u);
}

// Three values go in, three are expected back, and the last field is text that must occur in
// exactly one log line.
struct SceneValueCase {
    const char* name;
    float sphere, minZoom, maxZoom;
    float expectSphere, expectMin, expectMax;
    const char* logged;
};

class SceneValues : public CameraTest, public ::testing::WithParamInterface<SceneValueCase> {};

TEST_P(SceneValues, UnusableValuesAreLoggedAndCorrected) {
    const SceneValueCase& c = GetParam();
    build([&](CameraControl& v) {
        v.sphereSizeTpCol = c.sphere;
        v.minZoom = c.minZoom;
        v.maxZoom = c.maxZoom;
    });
    EXPECT_FLOAT_EQ(cam->sphereSizeTpCol, c.expectSphere);
    EXPECT_FLOAT_EQ(cam->minZoom, c.expectMin);
    EXPECT_FLOAT_EQ(cam->maxZoom, c.expectMax);
    EXPECT_EQ(logged->count(c.logged), 1u);
}

// A zero, negative or NaN sphere size becomes 0.3 and leaves the zoom range alone. A reversed
// range is swapped, not reset: 10 to 2 becomes 2 to 10.
const SceneValueCase kSceneValues[] = {
    {"ZeroSphere", 0.f, 1.45f, 10.f, 0.3f, 1.45f, 10.f, "sphereSizeTpCol"},
    {"NegativeSphere", -1.f, 1.45f, 10.f, 0.3f, 1.45f, 10.f, "sphereSizeTpCol"},
    {"NanSphere", std::nanf(""), 1.45f, 10.f, 0.3f, 1.45f, 10.f, "sphereSizeTpCol"},
    {"ZoomRangeReversed", 0.3f, 10.f, 2.f, 0.3f, 2.f, 10.f, "minZoom"},
};
INSTANTIATE_TEST_SUITE_P(Table, SceneValues, ::testing::ValuesIn(kSceneValues),
                         [](const auto& i) { return std::string(i.param.name); });

// --- follow and first person ---------------------------------------------------------------

TEST_F(CameraTest, PausedTimeLeavesTheViewStillButTheDipStepStillRuns) {
    build();
    // Gets past the opening snap, so the view is at rest before time stops.
    run(1.0);
    engine.time().setTimeScale(0.0);
    const Vec3 before = view();
    const Quat turned = rig.camera->transform().rotation();
    // A marker value: only a dip step that really ran during the pause can bring it back to 0.
    rig.aimZoom->jumpAmount = 0.5f;
    rig.player->transform().setPosition(Vec3(3.f, 0.f, 3.f));
    run(0.5);
    EXPECT_EQ(view(), before);
    EXPECT_EQ(rig.camera->transform().rotation(), turned);
    // The landing dip runs every frame, paused or not: it rewrote the dip.
    EXPECT_EQ(rig.aimZoom->jumpAmount, 0.f);
}

TEST_F(CameraTest, TheFirstMomentsOfTheLevelSnapTheFollowThenItSmooths) {
    build();
    // Only two frames pass before the first pivot check, well inside the opening 0.75 s, and a
    // smoothing amount of 0 means the view lands on the player in the same frame.
    frame();
    rig.player->transform().setPosition(Vec3(2.f, 0.f, 0.f));
    frame();
    EXPECT_NEAR(pivot().x, 2.f, 1e-4f) << "within 0.75 s of the level's start the view snaps";
    EXPECT_EQ(cam->lerpSpeedAmt, 0.f);
    run(1.0);
    EXPECT_NEAR(cam->lerpSpeedAmt, cam->camSmoothSpeed, 1e-6f);
    rig.player->transform().setPosition(Vec3(4.f, 0.f, 0.f));
    // The player jumped from 2 to 4; a view still snapping would read 4 here, while a smoothed one
    // has covered less than three quarters of the way.
    frame();
    EXPECT_LT(pivot().x, 3.5f) << "afterwards the follow smooths";
    run(0.5);
    EXPECT_NEAR(pivot().x, 4.f, 0.01f);
}

TEST_F(CameraTest, AScriptedMoveSnapsTheFollowAgain) {
    build();
    // Well past the opening snap, so only the teleport can explain the jump checked below.
    run(1.5);
    rig.motor->teleport(Vec3(6.f, 0.02f, 0.f), 0.f);
    frame();
    EXPECT_NEAR(pivot().x, 6.f, 1e-3f);
}

TEST_F(CameraTest, ARecentreSnapsTheFollowForATenthOfASecond) {
    build();
    run(1.5);
    rig.originShifter->markRecentred();
    rig.player->transform().setPosition(Vec3(3.f, 0.f, 0.f));
    frame();
    EXPECT_NEAR(pivot().x, 3.f, 1e-4f);
    // Twice the tenth of a second that the snap lasts, so the second move has to be smoothed.
    run(0.2);
    rig.player->transform().setPosition(Vec3(6.f, 0.f, 0.f));
    frame();
    EXPECT_LT(pivot().x, 5.5f) << "the snap is over";
}

TEST_F(CameraTest, AForeignParentEasesTheSmoothingToAHundredthAtDtPerFrame) {
    build();
    run(1.5);
    ASSERT_NEAR(cam->lerpSpeedAmt, 0.075f, 1e-6f);
    GameObject& boat = engine.createObject("Boat");
    rig.player->transform().setParent(&boat.transform());
    frame();
    // One frame takes 1/60 off 0.075, leaving about 0.058. The whole way down to 0.01 is 0.065,
    // which needs four frames, so the six run next are enough, and the value must stop at 0.01
    // rather than pass it.
    EXPECT_NEAR(cam->lerpSpeedAmt, 0.075f - static_cast<float>(kFrame), 1e-5f);
    run(0.1);
    EXPECT_NEAR(cam->lerpSpeedAmt, 0.01f, 1e-6f);
    rig.player->transform().setParent(nullptr);
    run(0.2);
    EXPECT_NEAR(cam->lerpSpeedAmt, 0.075f, 1e-6f);
}

struct EyeCase {
    const char* name;
    const char* hold;  // button held, or null
    bool kill;
};

class FirstPersonEye : public CameraTest, public ::testing::WithParamInterface<EyeCase> {};

TEST_P(FirstPersonEye, TheViewSitsAtTheBodysEye) {
    const EyeCase& c = GetParam();
    build();
    run(0.5);
    // The button is down for a single frame. The check below compares with the motor's own eye
    // position, so it holds for whatever stance results.
    if (c.hold) {
        engine.input().press(c.hold);
        frame();
        engine.input().release(c.hold);
    }
    if (c.kill) rig.motor->kill();
    // Gives the eye height and the smoothed follow time to settle; checked earlier, the 2 cm
    // tolerance could fail while they still move.
    run(1.5);
    const Vec3 eye = rig.motor->eyePosition();
    EXPECT_NEAR(glm::length(pivot() - eye), 0.f, 0.02f);
    EXPECT_EQ(view(), pivot());
}

const EyeCase kEyes[] = {
    {"Standing", nullptr, false},
    {"Crouched", "C", false},
    {"Dead", nullptr, true},
};
INSTANTIATE_TEST_SUITE_P(Stances, FirstPersonEye, ::testing::ValuesIn(kEyes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CameraTest, LeaningMovesTheViewSidewaysAndRollsIt) {
    build();
    run(0.5);
    engine.input().press("E");
    run(0.5);
    // The player stands at x = 0, so the pivot's x is the lean itself.
    EXPECT_NEAR(pivot().x, rig.motor->leanDistance, 0.05f);
    EXPECT_LT(rollDegrees(), -1.f) << "the lean rolls the view";
    engine.input().release("E");
    run(1.5);
    EXPECT_NEAR(pivot().x, 0.f, 0.02f);
    EXPECT_NEAR(rollDegrees(), 0.f, 0.1f);
}

TEST_F(CameraTest, RollReturnsAtThirtyTwoInTheLevelsFirstSecond) {
    build();
    run(0.5);
    const float startRoll = 10.f;
    // The roll is set by hand so that one frame of return can be measured. At a rate of 32, a
    // frame leaves 1 - 32/60 of it, so 10 degrees drop to about 4.67.
    rig.camera->transform().setLocalRotation(math::euler(0.f, 0.f, startRoll));
    frame();
    const float early = rollDegrees();
    EXPECT_NEAR(early, startRoll * (1.f - 32.f * static_cast<float>(kFrame)), 0.05f);
    // Moves beyond the first second, after which the same measurement must give the aim zoom's own
    // return speed.
    run(1.0);
    rig.camera->transform().setLocalRotation(math::euler(0.f, 0.f, startRoll));
    frame();
    const float rate = rig.aimZoom->rollReturnSpeed;
    EXPECT_NEAR(rollDegrees(), startRoll * (1.f - rate * static_cast<float>(kFrame)), 0.05f);
}

TEST_F(CameraTest, ARecoilKickShowsInTheViewAndSettles) {
    build();
    run(1.5);
    const Quat before = rig.camera->transform().localRotation();
    // Written directly to the rack, standing in for a shot, so the kick has a known size of 2
    // degrees.
    arms.rack->cameraAnglesAnim = Vec3(-2.f, 0.f, 0.f);
    frame();
    const float kicked = math::wrapAngle180(rig.camera->transform().localEulerAngles().x);
    EXPECT_LT(kicked, -1.f) << "the rack's angles are applied after the animation's reset";
    run(2.0);
    // Compares whole rotations, so a leftover turn about any axis would count, not only one in
    // pitch.
    EXPECT_NEAR(math::angle(before, rig.camera->transform().localRotation()), 0.f, 0.1f);
}

TEST_F(CameraTest, TheWeaponDipsOnceOnLandingButNotInTheFirstMoments) {
    build();
    float earliest = 0.f;
    for (int i = 0; i < 40; ++i) {  // 0.67 s: the level's opening dip is hidden
        frame();
        earliest = std::min(earliest, rig.aimZoom->jumpAmount);
    }
    EXPECT_EQ(earliest, 0.f);
    run(1.0);
    EXPECT_EQ(rig.aimZoom->jumpAmount, 0.f) << "standing still never dips again";

    // The frame after the tap lets the motor start the jump; without it the loop below could find
    // jumping still false and end at once.
    engine.input().tap("Space");
    frame();
    while (rig.motor->jumping) frame();
    float lowest = 0.f;
    int dipping = 0;
    // One second is longer than the dip, so the count covers it from start to end and the last
    // check can require exactly 0.
    for (int i = 0; i < 60; ++i) {
        frame();
        lowest = std::min(lowest, rig.aimZoom->jumpAmount);
        if (rig.aimZoom->jumpAmount != 0.f) ++dipping;
    }
    EXPECT_LT(lowest, -0.01f);
    // 0.35 s at 60 frames a second, give or take the frame it starts on.
    EXPECT_NEAR(dipping, 21, 2);
    EXPECT_EQ(rig.aimZoom->jumpAmount, 0.f);
}

// --- the view toggle -------------------------------------------------------------------

TEST_F(CameraTest, APressEntersThirdPersonAndItsReleaseDoesNotReturn) {
    build();
    run(1.0);
    engine.input().press("Tab");
    // Only one frame runs while the button is down, so entering cannot depend on the release.
    frame();
    EXPECT_TRUE(cam->thirdPersonActive) << "on the press itself";
    engine.input().release("Tab");
    run(1.0);
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_TRUE(rig.look->thirdPerson);
    EXPECT_TRUE(rig.avatar->visible());
}

TEST_F(CameraTest, ATapInThirdPersonReturnsToFirstPersonGradually) {
    build();
    run(1.0);
    enterThirdPerson();
    tapToggle();
    EXPECT_TRUE(cam->thirdPersonActive) << "the return is gradual";
    float last = 0.f;
    int frames = 0;
    // The limit of 600 frames, ten seconds, turns a return that never finishes into a failed
    // assertion instead of an endless loop.
    while (cam->thirdPersonActive && frames < 600) {
        // Read before the frame runs, so when the loop ends this holds the distance from just
        // before the switch, not the first-person one.
        last = orbitDistance();
        frame();
        ++frames;
    }
    ASSERT_FALSE(cam->thirdPersonActive);
    // The last third-person frame still stood just outside 0.65 + 0.2.
    EXPECT_GE(last, 0.85f);
    EXPECT_LT(last, 0.9f);
    // The switch must be stamped with the time of the frame that made it; one and a half frames of
    // slack covers the rounding.
    EXPECT_NEAR(rig.avatar->viewSwitchTime, engine.time().time, kFrame * 1.5);
    // The look component picks up the change of view a frame later, so its flag is checked only
    // after this step.
    frame();
    EXPECT_FALSE(rig.look->thirdPerson);
    EXPECT_TRUE(rig.sway->enabled());
    // The first-person look carries on facing where the orbit faced.
    EXPECT_NEAR(math::angle(rig.camera->transform().forward(), rig.look->viewForward()), 0.f, 1.f);
}

TEST_F(CameraTest, WithoutAllowFirstPersonATapNeverReturns) {
    build([](CameraControl& c) { c.allowFirstPerson = false; });
    run(1.0);
    enterThirdPerson();
    tapToggle();
    run(3.0);
    EXPECT_TRUE(cam->thirdPersonActive);
    // Checking the distance as well shows that the tap did not even start the view moving in.
    EXPECT_NEAR(orbitDistance(), 6.5f, 0.05f);
}

TEST_F(CameraTest, WithoutAllowThirdPersonTheToggleDoesNothing) {
    build([](CameraControl& c) { c.allowThirdPerson = false; });
    run(1.0);
    // Tries both uses of the button, a tap and then a hold of a full second, and neither may leave
    // a trace in the camera's state.
    tapToggle();
    engine.input().press("Tab");
    run(1.0);
    EXPECT_FALSE(cam->thirdPersonActive);
    EXPECT_FALSE(cam->rotating);
    EXPECT_EQ(cam->tpPressTime, 0.f);
}

TEST_F(CameraTest, HoldingTheTogglePastAFifthOfASecondOrbitsButNotWhileAiming) {
    build();
    run(1.0);
    enterThirdPerson(1.0);
    engine.input().press("Tab");
    // Nine frames are 0.15 s, short of the 0.2 s limit; the six that follow bring the hold to 0.25
    // s.
    run(0.15);
    EXPECT_FALSE(cam->rotating);
    run(0.1);
    EXPECT_TRUE(cam->rotating);
    EXPECT_TRUE(rig.look->idleOrbit);
    engine.input().release("Tab");
    frame();
    EXPECT_FALSE(cam->rotating);
    EXPECT_TRUE(cam->thirdPersonActive) << "a long hold is no tap";

    // Aiming has to be established before the toggle is pressed again. The hold is then 0.5 s,
    // long enough to orbit if aiming did not block it.
    engine.input().press("Mouse Right");
    run(0.6);
    ASSERT_TRUE(arms.vitals->zoomed);
    engine.input().press("Tab");
    run(0.5);
    EXPECT_FALSE(cam->rotating);
}

TEST_F(CameraTest, AScopedWeaponDropsToFirstPersonWhileAimingAndReturns) {
    build();
    run(1.0);
    enterThirdPerson(1.0);
    // Set on the weapon now held, which makes aiming leave third person; the other aiming cases
    // keep the orbit view.
    weapon().fpZoomInThirdPerson = true;
    engine.input().press("Mouse Right");
    run(0.6);
    ASSERT_TRUE(arms.vitals->zoomed);
    EXPECT_FALSE(cam->thirdPersonActive);
    frame();
    EXPECT_FALSE(rig.look->thirdPerson) << "the scope is looked through in first person";
    engine.input().release("Mouse Right");
    // No toggle is pressed here: ending the aim alone must bring third person back.
    run(0.3);
    EXPECT_TRUE(cam->thirdPersonActive);
}

// --- third person: distance, zoom and line of sight ----------------------------------------

struct EntryCase {
    const char* name;
    bool sprinting;
    float start;  // the distance the view starts from
};

class EnteringThirdPerson : public CameraTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EnteringThirdPerson, StartsCloseAndEasesOutToTheOrbitDistance) {
    const EntryCase& c = GetParam();
    build();
    run(1.0);
    if (c.sprinting) {
        // Sprinting takes both the forward axis and the button, and the assertion makes sure it
        // began before the view changes.
        engine.input().setAxis("Vertical", 1.f);
        engine.input().press("Left Shift");
        run(0.5);
        ASSERT_TRUE(rig.motor->isSprinting);
    }
    tapToggle();
    // The first frame already eased by sdt * 9 from where it started.
    const float k = 9.f * engine.time().smoothDeltaTime;
    // With a smoothed step of 1/60, k is 0.15. Walking gives 0.45 + 6.05 * 0.15, about 1.36, and
    // sprinting gives 0.30 + 6.2 * 0.15 = 1.23. Starting at the wrong distance would miss the 0.02
    // tolerance.
    EXPECT_NEAR(orbitDistance(), c.start + (6.5f - c.start) * k, 0.02f);
    EXPECT_FLOAT_EQ(cam->zoomDistance, 6.5f);
    // The player stops before the settled distance is measured.
    engine.input().setAxis("Vertical", 0.f);
    engine.input().release("Left Shift");
    run(3.0);
    EXPECT_NEAR(orbitDistance(), 6.5f, 0.01f);
}

const EntryCase kEntries[] = {
    {"Walking", false, 0.45f},
    {"Sprinting", true, 0.30f},
};
INSTANTIATE_TEST_SUITE_P(Table, EnteringThirdPerson, ::testing::ValuesIn(kEntries),
                         [](const auto& i) { return std::string(i.param.name); });

struct WallCase {
    const char* name;
    const char* tag;
    bool trigger;
    bool pullsIn;
};

class WallBehind : public CameraTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallBehind, PullsTheViewInAtOnceThenToHalfAUnitInFront) {
    const WallCase& c = GetParam();
    build();
    run(1.0);
    enterThirdPerson();
    ASSERT_NEAR(orbitDistance(), 6.5f, 0.01f);
    // The view looks along +z; a wall 3 m behind the orbit point.
    BoxCollider& wall = box("Wall", Vec3(0.f, 2.f, -3.5f), Vec3(20.f, 6.f, 1.f));
    wall.gameObject().setTag(c.tag);
    wall.setTrigger(c.trigger);
    // The wall is 1 thick and centred at -3.5, so its near face is at -3. The camera sweeps a
    // sphere, which touches the wall one radius earlier: with a radius of 0.3 that is at 2.7.
    const float hitDistance = 3.f - cam->sphereSizeTpCol;
    frame();
    frame();
    // Walls that do not block are watched for another second, so a slow pull-in would be noticed
    // as well as an instant one.
    if (!c.pullsIn) {
        run(1.0);
        EXPECT_NEAR(orbitDistance(), 6.5f, 0.01f);
        return;
    }
    EXPECT_LE(orbitDistance(), hitDistance + 0.02f) << "never more than half a unit behind the pull-in";
    run(1.5);
    EXPECT_NEAR(orbitDistance(), hitDistance + cam->rayTestPadding, 0.02f);
    // Removing the wall frees the view, but a single frame may not carry it back to 6.5; only the
    // pull-in is immediate.
    engine.destroy(&wall.gameObject());
    frame();
    EXPECT_LT(orbitDistance(), 3.f) << "back out smoothly, not at once";
    run(1.5);
    EXPECT_NEAR(orbitDistance(), 6.5f, 0.02f);
}

// Only the solid, untagged wall blocks the view. The two tags and the trigger flag are each tried
// alone, so a failing row names the rule that broke.
const WallCase kWalls[] = {
    {"Plain", "Untagged", false, true},
    {"Usable", "Usable", false, false},
    {"NoHitMark", "NoHitMark", false, false},
    {"TriggerVolume", "Untagged", true, false},
};
INSTANTIATE_TEST_SUITE_P(Table, WallBehind, ::testing::ValuesIn(kWalls),
                         [](const auto& i) { return std::string(i.param.name); });

struct ScrollCase {
    const char* name;
    bool hold;   // the toggle held past 0.2 s
    bool aim;
    float axis;      // the scroll axis reads at most 1 a frame
    int frames;      // frames it is held
    float expected;  // zoom distance afterwards
};

class ScrollZoom : public CameraTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollZoom, ChangesTheDistanceOnlyWhileOrbitingAndNeverWhileAiming) {
    const ScrollCase& c = GetParam();
    build([](CameraControl& v) { v.tpModeSwitchZoomDist = 0.65f; });
    run(1.0);
    enterThirdPerson(1.0);
    if (c.aim) {
        // With no swing delay, aiming moves the view in to minZoom, which is the distance the
        // aiming row expects.
        weapon().meleeSwingDelay = 0.f;
        engine.input().press("Mouse Right");
        run(0.6);
    }
    // Comes after the aim, so the aiming row holds the toggle while already zoomed, when orbiting
    // is not allowed.
    if (c.hold) {
        engine.input().press("Tab");
        run(0.3);
    }
    const int weaponBefore = arms.rack->currentWeapon;
    engine.input().setAxis("Mouse Scroll Wheel", c.axis);
    for (int i = 0; i < c.frames; ++i) frame();
    engine.input().setAxis("Mouse Scroll Wheel", 0.f);
    frame();
    EXPECT_NEAR(cam->zoomDistance, c.expected, 1e-4f);
    // Leaves time for a weapon change to show, since the wheel must not also switch weapons while
    // it zooms.
    run(0.5);
    if (c.hold) {
        EXPECT_EQ(arms.rack->currentWeapon, weaponBefore) << "the wheel zoomed instead";
    }
}

const ScrollCase kScrolls[] = {
    {"OrbitingCloser", true, false, 0.2f, 1, 5.5f},
    {"OrbitingFarther", true, false, -0.3f, 1, 8.f},
    {"ClampedAtMinZoom", true, false, 1.f, 2, 1.45f},
    {"ClampedAtMaxZoom", true, false, -1.f, 2, 10.f},
    {"NotOrbiting", false, false, 0.2f, 1, 6.5f},
    {"Aiming", true, true, 0.2f, 1, 1.45f},
};
INSTANTIATE_TEST_SUITE_P(Table, ScrollZoom, ::testing::ValuesIn(kScrolls),
                         [](const auto& i) { return std::string(i.param.name); });

struct AimCase {
    const char* name;
    float meleeSwingDelay;
    float aimedDistance;
};

class ThirdPersonAim : public CameraTest, public ::testing::WithParamInterface<AimCase> {};

TEST_P(ThirdPersonAim, AimingMovesInToMinZoomAndTheEndRestores) {
    const AimCase& c = GetParam();
    build();
    run(1.0);
    enterThirdPerson();
    weapon().meleeSwingDelay = c.meleeSwingDelay;
    engine.input().press("Mouse Right");
    // Long enough both to become zoomed and for the view to ease in to the distance checked below.
    run(2.0);
    ASSERT_TRUE(arms.vitals->zoomed);
    EXPECT_FLOAT_EQ(cam->zoomDistance, c.aimedDistance);
    EXPECT_NEAR(orbitDistance(), c.aimedDistance, 0.02f);
    engine.input().release("Mouse Right");
    frame();
    // Only the target distance is back after one frame; the view itself still has to ease out, so
    // orbitDistance is not checked here.
    EXPECT_FLOAT_EQ(cam->zoomDistance, 6.5f);
}

// A weapon with a swing delay keeps the full 6.5 while aiming, and one without it moves in to
// minZoom.
const AimCase kAims[] = {
    {"Gun", 0.f, 1.45f},
    {"MeleeSwingHolds", 0.4f, 6.5f},
};
INSTANTIATE_TEST_SUITE_P(Table, ThirdPersonAim, ::testing::ValuesIn(kAims),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CameraTest, TheOrbitFollowsTheLookAndKeepsThePitchInRange) {
    build();
    run(1.0);
    enterThirdPerson();
    rig.look->pitch = 70.f;  // looking steeply up...
    // Raised so that the look's own limit does not cut the 70 degrees short before the camera
    // reads them.
    rig.look->pitchMax = 89.f;
    engine.input().setAxis("Vertical", 1.f);  // ...while moving: the follow mode
    run(2.0);
    // Only the direction from the orbit point counts, so a view pulled closer by the floor still
    // gives the same angle. At a pitch of 70 its y is about -0.94, and the arcsine of 0.94 gives
    // the 70 back.
    const Vec3 back = glm::normalize(view() - (cam->camPos + math::kUp * kOrbitHeight));
    // The view sits behind and below the orbit point, on the look's pitch.
    EXPECT_NEAR(glm::degrees(std::asin(-back.y)), 70.f, 1.f);
    // Beyond the lower limit, so the orbit must stop at -25 although the look itself goes to -60.
    rig.look->pitch = -60.f;
    run(2.0);
    const Vec3 low = glm::normalize(view() - (cam->camPos + math::kUp * kOrbitHeight));
    EXPECT_NEAR(glm::degrees(std::asin(-low.y)), -25.f, 1.f) << "the orbit pitch stops at verticalMin";
}

TEST_F(CameraTest, ABrokenLookAngleLeavesTheViewWhereItWas) {
    build();
    run(1.0);
    enterThirdPerson();
    const Vec3 before = view();
    rig.look->pitch = std::nanf("");
    run(0.2);
    // Checked apart from the distance below, so a failure tells a broken position from one that
    // merely moved.
    EXPECT_TRUE(std::isfinite(view().x) && std::isfinite(view().y) && std::isfinite(view().z));
    EXPECT_NEAR(glm::length(view() - before), 0.f, 1e-3f);
}

TEST_F(CameraTest, ANonFiniteBodyPositionLeavesTheViewAndItFollowsAgainAfter) {
    build();
    run(1.0);
    enterThirdPerson();
    const Vec3 before = view();
    rig.motor->setEnabled(false);  // the body stays where the case puts it
    const float nan = std::nanf("");
    rig.player->transform().setPosition(Vec3(nan, 0.f, nan));
    run(0.2);
    // Exact equality: while the body's position is unusable the view may not drift at all.
    EXPECT_EQ(view(), before);
    rig.player->transform().setPosition(Vec3(2.f, 0.f, 0.f));
    // Smoothing that had taken in a NaN would stay NaN from then on, so arriving at x = 2 proves
    // the bad position never reached the stored camPos.
    run(2.0);
    EXPECT_NEAR(cam->camPos.x, 2.f, 0.01f);
    EXPECT_NEAR(orbitDistance(), 6.5f, 0.05f);
}

}  // namespace
}  // namespace tq::test
