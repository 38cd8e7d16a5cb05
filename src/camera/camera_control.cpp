// Creation, the per-frame routine, the first-person frame and the landing
// dip. The third-person frame is in camera_control_third_person.cpp.
#include "camera/camera_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/origin_shifter.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/view_animator.h"
#include "platform/kit/water_zone.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/kit/weapon_sway.h"
#include "platform/render/camera.h"

namespace tq {

namespace {
constexpr float kSphereSizeFallback = 0.3f;
const Quat kIdentity{1.f, 0.f, 0.f, 0.f};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

// Resolves the references that viewFrame and landingDip use. Lookups that find nothing leave a
// null instead of failing here; referencesReady names the first gap later.
void CameraControl::onCreate() {
    myTransform = &transform();
    playerObjTransform = playerObj ? &playerObj->transform() : nullptr;
    const render::Camera* main = render::Camera::main(engine());
    mainCameraTransform = main ? &main->transform() : myTransform;

    if (GameObject* player = playerObj.get()) {
        vitalsComponent = player->getComponent<PlayerVitals>();
        // The player's own weapon object wins over the one set on this component. This has to come
        // before weaponObj is searched below, or the sway and rack would be taken from the wrong
        // object.
        if (vitalsComponent && vitalsComponent->weaponObj) weaponObj = vitalsComponent->weaponObj;
    }
    Transform* pivot = myTransform->parent();
    lookComponent = pivot ? pivot->gameObject().getComponent<LookController>() : nullptr;
    viewAnimatorComponent = pivot ? pivot->gameObject().getComponent<ViewAnimator>() : nullptr;
    if (GameObject* weapon = weaponObj.get()) {
        swayComponent = weapon->getComponent<WeaponSway>();
        weaponRackComponent = weapon->getComponent<WeaponRack>();
    }
    if (GameObject* player = playerObj.get()) {
        motorComponent = player->getComponent<PlayerMotor>();
        aimZoomComponent = player->getComponent<AimZoom>();
        InputComponent = player->getComponent<InputMapper>();
        originShifterComponent = player->getComponent<OriginShifter>();
    }
    AnimatorComponent = gameObject().getComponent<Animator>();
    if (PlayerAvatar* avatar = avatarComponent.get()) avatarObj = avatar->avatarObj;

    currentDistance = 0.f;
    zoomDistance = 0.f;
    offsetAmt = offset;

    // Scripted moves are stamped in game time; the level's own start counts
    // as one, so the view snaps onto the player as the level opens.
    const Time& t = time();
    // If the level started at game time 40, movingTime becomes 40 and viewFrame follows the player
    // without smoothing until 40.75. The max keeps a later stamp that is already there.
    movingTime = std::max(movingTime, static_cast<float>(t.time - t.timeSinceLevelLoad));

    correctSceneValues();
    // Called for its log line only; lateUpdate asks again each frame before it touches a
    // reference.
    referencesReady();
}

void CameraControl::correctSceneValues() {
    // The negated comparison also catches NaN, which a plain "<= 0" would let through; isfinite
    // then catches infinity.
    if (!(sphereSizeTpCol > 0.f) || !std::isfinite(sphereSizeTpCol)) {
        log().error("CameraControl: sphereSizeTpCol " + std::to_string(sphereSizeTpCol) +
                    " is not a usable radius; using " + std::to_string(kSphereSizeFallback));
        sphereSizeTpCol = kSphereSizeFallback;
    }
    if (minZoom > maxZoom) {
        log().error("CameraControl: minZoom " + std::to_string(minZoom) + " is above maxZoom " +
                    std::to_string(maxZoom) + "; swapping them");
        std::swap(minZoom, maxZoom);
    }
}

// Asks for sources before what is found through them, so the log names the root gap: a missing
// playerObj is reported rather than the components on it. The origin shifter and the avatar are
// not listed because their users test for null.
bool CameraControl::referencesReady() {
    const char* missing = nullptr;
    if (!playerObj) missing = "playerObj";
    else if (!vitalsComponent) missing = "vitalsComponent (PlayerVitals on playerObj)";
    else if (!weaponObj) missing = "weaponObj (PlayerVitals' weapon object)";
    else if (!lookComponent) missing = "lookComponent (LookController on the camera's parent)";
    else if (!viewAnimatorComponent) missing = "viewAnimatorComponent (ViewAnimator on the camera's parent)";
    else if (!swayComponent) missing = "swayComponent (WeaponSway on weaponObj)";
    else if (!weaponRackComponent) missing = "weaponRackComponent (WeaponRack on weaponObj)";
    else if (!motorComponent) missing = "motorComponent (PlayerMotor on playerObj)";
    else if (!aimZoomComponent) missing = "aimZoomComponent (AimZoom on playerObj)";
    else if (!InputComponent) missing = "InputComponent (InputMapper on playerObj)";
    else if (!AnimatorComponent) missing = "AnimatorComponent (Animator on the camera)";
    if (!missing) return true;
    // lateUpdate calls this each frame, so the flag keeps a lasting gap from filling the log.
    if (!missingLogged_) {
        missingLogged_ = true;
        log().error(std::string("CameraControl: missing ") + missing + "; the camera holds still");
    }
    return false;
}

void CameraControl::lateUpdate() {
    if (!referencesReady()) return;
    const Time& t = time();
    const float now = static_cast<float>(t.time);
    const float dt = t.deltaTime;
    const float sdt = t.smoothDeltaTime;

    // What the kit publishes that this view reads as its own fields.
    if (motorComponent->lastMoveScriptedTime > static_cast<double>(movingTime))
        movingTime = static_cast<float>(motorComponent->lastMoveScriptedTime);
    // Without an avatar constantLooking keeps its last value.
    if (PlayerAvatar* avatar = avatarComponent.get()) constantLooking = avatar->constantLooking;
    viewUnderwater = WaterZone::anyViewUnderwater(engine());

    // A paused frame does no view work, so the camera stands still.
    if (t.timeScale > 0.0 && dt > 0.f && sdt > 0.f && now > 0.f) viewFrame(now, dt, sdt);
    // Runs on paused frames too. With dt at zero the step is zero, so a dip in progress holds its
    // depth.
    landingDip(now, dt);
}

// First settles which view is active, then smooths the player's position into camPos, then hands
// over to the frame routine of that view. The mode changes must stay ahead of targetPos and
// camPos, which are built differently for each view.
void CameraControl::viewFrame(float now, float dt, float sdt) {
    PlayerVitals& vitals = *vitalsComponent;
    PlayerMotor& motor = *motorComponent;
    InputMapper& in = *InputComponent;
    WeaponRack& rack = *weaponRackComponent;
    const Transform& player = *playerObjTransform;
    const float timeScale = static_cast<float>(time().timeScale);

    // A body thrown somewhere non-finite leaves the view where it was, and
    // keeps the smoothing state clean for when it comes back.
    if (!finite(player.position()) || !finite(player.right()) || !finite(player.up())) return;

    currentWeaponStateComponent = rack.currentWeaponState;

    // The toggle: a press enters third person at once; a tap (released within
    // 30 frames' worth of this dt) while in third person starts the return.
    if (allowThirdPerson) {
        // tpPressState true means this press has already done its work by entering third person,
        // so its release must not start the return. It stays false only for a press that began in
        // third person.
        if (in.cameraTogglePressed) {
            tpPressTime = now;
            tpPressState = false;
            if (!thirdPersonActive) {
                tpPressState = true;
                thirdPersonActive = true;
            }
        }
        if (in.cameraToggleHeld) {
            if (now > tpPressTime + 0.2f && !vitals.zoomed) rotating = true;
        } else {
            // At a dt of 1/60 the window is 0.5 s. Setting tpPressState at the end of this branch
            // makes a release count once, although the branch runs on each frame the button is up.
            if (now < tpPressTime + 30.f * dt && !tpPressState) {
                if (!thirdPersonActive) {
                    thirdPersonActive = true;
                } else if (allowFirstPerson && !tpSwitching) {
                    // Only requests the return; thirdPersonActive stays true here.
                    tpSwitching = true;
                }
            }
            rotating = false;
            if (idleRotating) rotated = false;
            tpPressState = true;
        }
    }

    // A scope is looked through in first person, whatever the view was.
    if (const WeaponState* weapon = currentWeaponStateComponent.get();
        weapon && weapon->fpZoomInThirdPerson) {
        // The switch waits until the weapon is ready: with switchTime 10 and readyTime 0.5 it can
        // happen after 10.5. Binoculars::lateUpdate keeps renewing switchTime on its rack while
        // raised, which holds this off as well.
        if (vitals.zoomed && thirdPersonActive &&
            static_cast<float>(rack.switchTime) + weapon->readyTime < now) {
            thirdPersonActive = false;
            tpScopeState = true;
        }
        // tpScopeState records that the scope ended third person, so lowering it restores that
        // view. A player who was in first person already is left there.
        if (tpScopeState && !vitals.zoomed) {
            tpScopeState = false;
            thirdPersonActive = true;
        }
    } else {
        // Changing to a weapon without this kind of scope forgets the pending return, so the view
        // stays as it is.
        tpScopeState = false;
    }

    // The camera clip ends its own angles; the rack's recoil comes on top, so
    // it is copied after the reset.
    if (AnimatorComponent->currentState().normalizedTime > 0.99f) CameraAnglesAnim = Vec3(0.f);
    CameraAnglesAnim.x = rack.cameraAnglesAnim.x;
    CameraAnglesAnim.z = rack.cameraAnglesAnim.z;

    const Vec3 playerPos = player.position();
    const Vec3 playerUp = player.up();
    const Vec3 playerRight = player.right();
    targetPos = thirdPersonActive ? playerPos : playerPos + playerRight * motor.leanPos;

    float smoothing = 0.f;
    const OriginShifter* shifter = originShifterComponent.get();
    // Just after the origin is recentred the smoothed position jumps with the player; otherwise
    // the view would glide across the whole shift.
    if (shifter && now < static_cast<float>(shifter->lastRecentreTime) + timeScale * 0.1f) {
        tempLerpPos = playerPos;
        smoothing = lerpSpeedAmt;
    } else if (now < movingTime + 0.75f) {
        // For 0.75 s after a scripted move the view follows without lag. Zeroing lerpSpeedAmt
        // makes the smoothing build up again from nothing afterwards.
        smoothing = 0.f;
        lerpSpeedAmt = 0.f;
    } else {
        const float wanted = playerInUsualPlace() ? camSmoothSpeed : 0.01f;
        // The smoothing time grows by at most one second per second, so a camSmoothSpeed of 0.1 is
        // reached after about 0.1 s, with no sudden lag.
        lerpSpeedAmt = math::moveTowards(lerpSpeedAmt, wanted, dt);
        smoothing = lerpSpeedAmt;
    }
    tempLerpPos = math::smoothDamp(tempLerpPos, targetPos, dampVel, smoothing, sdt);

    dampOrg = math::smoothDamp(dampOrg, motor.midPos, dampVelocity, motor.camDampTime, sdt);

    // With offsetAmt.y at 2 the targets are 1, -1.4, -0.6 and 0. Only third person adds the eased
    // value, but it is kept current in both views so that a switch does not start from a stale
    // height.
    if (motor.isCrouched && motor.moving) stancePos = offsetAmt.y * 0.5f;
    else if (motor.isProne) stancePos = offsetAmt.y * -0.7f;
    else if (motor.swimming && vitals.zoomed) stancePos = offsetAmt.y * -0.3f;
    else stancePos = 0.f;
    stancePosAmt = math::lerp(stancePosAmt, stancePos, dt * 4.f);

    if (thirdPersonActive) {
        camPos = tempLerpPos + playerUp * stancePosAmt;
    } else {
        const ViewAnimator& bob = *viewAnimatorComponent;
        const AimZoom& zoom = *aimZoomComponent;
        const float g = bob.camPositionX * zoom.bobPositionX;
        camPos = tempLerpPos + playerRight * g;
        camPos.y += dampOrg + bob.camPositionY * zoom.bobPositionY;
    }

    if (thirdPersonActive) thirdPersonFrame(now, dt, sdt);
    else firstPersonFrame(now, dt);
}

// Usual means at the scene root when removeRoot is set, otherwise directly under the motor's
// mainObj. Any other parent, or no mainObj, gives false and viewFrame then follows with the
// tighter 0.01 smoothing.
bool CameraControl::playerInUsualPlace() const {
    const Transform* parent = playerObjTransform->parent();
    if (vitalsComponent->removeRoot) return parent == nullptr;
    const GameObject* main = motorComponent->mainObj.get();
    return main && parent == &main->transform();
}

void CameraControl::firstPersonFrame(float now, float dt) {
    LookController& look = *lookComponent;
    Transform& pivot = look.transform();
    Transform& cam = *myTransform;
    const AimZoom& zoom = *aimZoomComponent;
    const PlayerMotor& motor = *motorComponent;
    const float timeScale = static_cast<float>(time().timeScale);

    // Back from third person: the look carries on from the last orbit angles.
    if (tpState) {
        look.playerMovedTime = now;
        look.setEnabled(false);
        // The pivot's x angle has the opposite sign to the look's pitch: a vertical of 20 turns
        // the pivot to -20 while look.pitch stores 20.
        pivot.setRotation(math::euler(-vertical, horizontal, 0.f));
        cam.setRotation(pivot.rotation());
        look.setEnabled(true);
        look.yaw = horizontal;
        look.pitch = vertical;
        // Clears leftover movement, recoil and rotations, which belong to the look before the
        // orbit and not to the angles just set.
        look.horizontalDelta = 0.f;
        look.recoilX = 0.f;
        look.recoilY = 0.f;
        look.yawRotation = kIdentity;
        look.pitchRotation = kIdentity;
        look.baseRotation = kIdentity;
        swayComponent->setEnabled(true);
        swayComponent->localRaise = 0.f;
        swayComponent->localSide = 0.f;
        tpState = false;
    }

    if (finite(camPos)) {
        // The pivot is the camera's parent, so it moves first; in the other order moving it would
        // carry the camera off camPos.
        pivot.setPosition(camPos);
        cam.setPosition(camPos);
    }
    look.thirdPerson = false;

    // In the first second of a level any leftover roll is removed quickly, about half of it per
    // frame at 60 frames a second.
    if (time().timeSinceLevelLoad < 1.0) returnSpeedAmt = 32.f;
    else returnSpeedAmt = viewUnderwater ? zoom.rollReturnSpeedUnderwater : zoom.rollReturnSpeed;

    if (motor.isSprinting) {
        rollAmt = zoom.sprintStrafeRoll;
        // Zero at normal speed, so sprinting rolls with the look only in slow motion; a time scale
        // of 0.5 gives -500 times slowMotionLookRoll.
        lookRollAmt = (1.f - timeScale) * -1000.f * zoom.slowMotionLookRoll;
    } else {
        rollAmt = zoom.walkStrafeRoll;
        if (viewUnderwater) lookRollAmt = zoom.swimLookRoll * -100.f;
        else if (timeScale < 1.f) lookRollAmt = (1.f - timeScale) * -500.f * zoom.slowMotionLookRoll;
        else lookRollAmt = zoom.lookRoll * -100.f;
    }

    // Each frame takes away a share dt * returnSpeedAmt of the local rotation before new angles
    // are added. The lean, strafe and look rolls below are scaled by the same share, so they
    // settle at a fixed angle instead of growing: a steady leanAmount of 1 ends near -3 whatever
    // the frame rate.
    cam.setLocalRotation(math::slerp(cam.localRotation(), kIdentity, dt * returnSpeedAmt));
    // Scales per-frame angles to 75 frames a second: 1 at that rate, 1.25 at 60. The clamp limits
    // it to 75 on a very long frame.
    deltaAmt = std::clamp(dt, 0.f, 1.f) * 75.f;

    // Pitch takes the animation's y and yaw its x.
    const Vec3 e = cam.localEulerAngles();
    const Vec3& a = viewAnimatorComponent->camAngles;
    const Vec3 b(zoom.bobAngleX, zoom.bobAngleY, zoom.bobAngleZ);
    const Vec3& c = CameraAnglesAnim;
    const float r = returnSpeedAmt;
    const float x = e.x - a.y * b.y * deltaAmt + deltaAmt * c.x;
    const float y = e.y - a.x * b.x * deltaAmt + deltaAmt * c.y;
    const float z = e.z - a.z * b.z * deltaAmt + deltaAmt * c.z - 3.f * motor.leanAmount * dt * r -
                    motor.inputX * rollAmt * dt * r - zoom.sideOffset * lookRollAmt * dt * r;
    const Quat next = math::euler(x, y, z);
    // A non-finite result is dropped and the camera keeps the partly levelled rotation from the
    // slerp above.
    if (std::isfinite(next.w) && std::isfinite(next.x) && std::isfinite(next.y) && std::isfinite(next.z)) {
        tempCamAngles = next;
        cam.setLocalRotation(tempCamAngles);
    }
}

// The weapon's dip on landing; the view itself does not dip.
void CameraControl::landingDip(float now, float dt) {
    const PlayerMotor& motor = *motorComponent;
    // Counts as being on the ground. The landing is stamped once, and landState is re-armed only
    // in the air after the last dip has run out, so a quick hop cannot restart it midway.
    if (motor.fallingDistance < 1.25f && !motor.jumping) {
        if (!landState) {
            landStartTime = now;
            landState = true;
        }
    } else if (landState && landStartTime + landTime < now) {
        landState = false;
    }

    if (now < landStartTime + landTime) {
        // The cap keeps one long frame from throwing the weapon far down.
        const float step = landAmt * std::min(dt, 0.1f);
        // Down in the first half, back up in the second: with landTime 0.4 and landAmt 1 it
        // reaches about -0.2 and returns to near zero. Uneven frames leave a small remainder,
        // which the else branch clears.
        landValue += now > landStartTime + landTime * 0.5f ? step : -step;
    } else {
        landValue = 0.f;
    }

    gunDown = landValue * (vitalsComponent->zoomed ? 0.1f : 0.3f);
    // Withheld for 0.75 s after a scripted move, so that being placed somewhere does not show as a
    // landing.
    aimZoomComponent->jumpAmount = movingTime + 0.75f < now ? gunDown : 0.f;
}

}  // namespace tq
