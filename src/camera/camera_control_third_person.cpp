// The third-person frame: orbit angles from the look, eased distance and
// zoom, the line-of-sight pull-in, orbit or follow, and the gradual return
// to first person. Also the public angle clamp.
#include <algorithm>
#include <cmath>

#include "camera/camera_control.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_avatar.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_vitals.h"
#include "platform/kit/weapon_rack.h"
#include "platform/kit/weapon_state.h"
#include "platform/kit/weapon_sway.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {
// One bad component spoils a whole position or rotation, so each is tested; callers then keep the
// value they had.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const Quat& q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
}  // namespace

float CameraControl::ClampAngle(float angle, float min, float max) {
    // fmod keeps the sign of the angle: -370 gives -10, 725 gives 5.
    const float a = std::fmod(angle, 360.f);
    if (a < min) return min;
    if (a > max) return max;
    return a;
}

// Returns a correction to add to the eased distance: 0 for a clear view, negative for an obstacle.
// With zoomDistance 6.5, a hit at 3 and padding -0.5 it gives -4, which leaves the camera 2.5 from
// the target once smoothedDistance has settled at 6.5.
float CameraControl::AdjustLineOfSight(const Vec3& target, const Vec3& dir) {
    // A broken origin or direction keeps the last pull-in rather than
    // throwing the view somewhere.
    if (!finite(target) || !finite(dir) || !std::isfinite(zoomDistance)) return targetDistance;
    RaycastHit cast;
    // Trigger volumes (water, guide zones) never pull the view in.
    if (PhysicsWorld::of(engine()).sphereCast(target, sphereSizeTpCol, dir, cast, zoomDistance, clipMask,
                                              TriggerHits::Ignore)) {
        const GameObject* o = cast.gameObject();
        // Objects with either tag count as a clear view, as does a hit without a game object.
        if (o && !o->compareTag("Usable") && !o->compareTag("NoHitMark"))
            return cast.distance - zoomDistance + rayTestPadding;
    }
    return 0.f;
}

// Decides, together with rotating, whether thirdPersonFrame orbits or follows. Follow mode lasts
// 0.1 s beyond the weapon's releaseTimer; without a weapon that time counts as 0.
bool CameraControl::playerIdle(float now) const {
    const InputMapper& in = *InputComponent;
    const WeaponState* weapon = currentWeaponStateComponent.get();
    const float released = weapon ? static_cast<float>(weapon->releaseTimer) : 0.f;
    return in.moveX == 0.f && in.moveY == 0.f && !in.fireHeld && !in.grenadeHeld && !in.meleePressed &&
           now >= released + 0.1f && !weaponRackComponent->offhandThrowActive && !constantLooking &&
           !vitalsComponent->zoomed;
}

void CameraControl::thirdPersonFrame(float now, float dt, float sdt) {
    LookController& look = *lookComponent;
    Transform& pivot = look.transform();
    Transform& cam = *myTransform;
    const PlayerMotor& motor = *motorComponent;
    const PlayerVitals& vitals = *vitalsComponent;
    const WeaponRack& rack = *weaponRackComponent;
    const WeaponState* weapon = currentWeaponStateComponent.get();
    const Vec3 playerUp = playerObjTransform->up();
    const float timeScale = static_cast<float>(time().timeScale);

    // First third-person frame: start close behind the eye and ease out.
    if (!tpState) {
        look.playerMovedTime = now;
        // Heading and orbit both start from the pivot's present rotation, so the slerp below does
        // not swing in from an older one.
        look.yaw = math::eulerAngles(pivot.rotation()).y;
        camRotation = pivot.rotation();
        currentDistance = 0.f;
        zoomDistance = maxZoom * 0.65f;
        // With the default 0.65 this starts at 0.45, or 0.3 when sprinting, and then eases towards
        // zoomDistance.
        smoothedDistance = tpModeSwitchZoomDist - (motor.isSprinting ? 0.35f : 0.2f);
        swayComponent->setEnabled(false);
        tpState = true;
    }

    if (GameObject* w = weaponObj.get()) w->transform().setRotation(cam.rotation());
    look.thirdPerson = true;

    // A broken look angle keeps the last orbit angles.
    const float h = ClampAngle(look.yaw, -360.f, 360.f);
    const float v = ClampAngle(look.pitch + look.recoilPitch, verticalMin, verticalMax);
    if (std::isfinite(h) && std::isfinite(v)) {
        horizontal = h;
        vertical = v;
    }

    smoothedDistance = math::lerp(smoothedDistance, zoomDistance, sdt * 9.f);
    // The cast starts a quarter of the orbit height above the line on which the camera is finally
    // placed.
    targetPos2 = camPos + playerUp * offsetAmt.y * 1.25f;
    // Dividing by the time scale keeps the orbit as quick in slow motion.
    camRotation = math::slerp(camRotation, math::euler(-vertical, horizontal, 0.f), sdt * 0.35f * 60.f / timeScale);
    // Dividing by the distance makes the sideways shift come to offsetAmt.x at full range: 0.5 at
    // distance 5 is 0.1 per metre. A pull-in shrinks it in proportion. At distance 0 the last
    // direction stays.
    if (smoothedDistance != 0.f)
        direction = camRotation * Vec3(-offsetAmt.x / smoothedDistance, 0.f, -1.f);

    // Returning to first person skips the line-of-sight test and shrinks the orbit towards the
    // eye. With the default 0.65 the switch completes once smoothedDistance drops below 0.85; the
    // distances are zeroed so that none carries over.
    if (tpSwitching) {
        offsetAmt.x = math::lerp(offsetAmt.x, 0.f, sdt * 6.f);
        zoomDistance = tpModeSwitchZoomDist;
        offsetAmt.y = math::lerp(offsetAmt.y, fpZoomHeadHeight, sdt * 6.f);
        currentDistance = math::smoothDamp(currentDistance, 0.f, distanceVelocity, 0.075f, dt);
        if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
            smoothedDistance = targetDistance = currentDistance = zoomDistance = 0.f;
            if (PlayerAvatar* avatar = avatarComponent.get()) avatar->viewSwitchTime = now;
            tpSwitching = false;
            thirdPersonActive = false;
        }
    } else {
        // A target of -4 caps currentDistance at -3.5 in the same frame, and damping covers the
        // last 0.5. When the view clears, the target is 0 and only the damping brings the camera
        // back.
        targetDistance = AdjustLineOfSight(targetPos2, direction);
        // In front of an obstacle at once, back out smoothly.
        currentDistance = std::min(math::smoothDamp(currentDistance, targetDistance, distanceVelocity, 0.15f, dt),
                                   targetDistance + 0.5f);
        offsetAmt.x = math::lerp(offsetAmt.x, offset.x, sdt * 6.f);
        offsetAmt.y = math::lerp(offsetAmt.y, offset.y, sdt * 6.f);
        // The distance in use is saved once, on the first aiming frame, and restored when aiming
        // ends: 6.5, then 1.45, then 6.5 again.
        if (vitals.zoomed) {
            if (!zoomState) {
                zoomState = true;
                previousZoomDist = zoomDistance;
            }
            // The zoom waits until the weapon is ready after a switch and no melee swing is
            // pending; until then the distance stays as it was.
            if (weapon && static_cast<float>(rack.switchTime) + weapon->readyTime < now &&
                weapon->meleeSwingDelay == 0.f)
                zoomDistance = minZoom;
        } else {
            if (zoomState) {
                zoomDistance = previousZoomDist;
                zoomState = false;
            }
            if (rotating) {
                // A scroll of 0.1 brings the camera 0.5 nearer. A non-finite value is dropped
                // because clamp would pass NaN through into zoomDistance.
                const float scroll = input().axis(axes::kMouseScrollWheel);
                if (std::isfinite(scroll))
                    zoomDistance = std::clamp(zoomDistance - 5.f * scroll, minZoom, maxZoom);
            }
        }
    }

    // Orbiting moves the camera alone and leaves its parent pivot in place; following moves the
    // pivot, which carries the camera. angleState is true while following, so each branch does its
    // handover once, on the change.
    Transform* placed = nullptr;
    if (rotating || playerIdle(now)) {
        if (angleState) {
            pivot.setRotation(cam.rotation());
            angleState = false;
        }
        idleRotating = true;
        if (rotating && (InputComponent->moveX != 0.f || InputComponent->moveY != 0.f)) {
            idleRotating = false;
            // Remembers that the player moved during a held orbit, so following resumes from the
            // pivot's heading instead of the orbit's.
            rotated = true;
        }
        look.idleOrbit = true;
        if (finite(camRotation)) cam.setRotation(camRotation);
        placed = &cam;
    } else {
        if (!angleState) {
            if (rotated) {
                look.yaw = math::eulerAngles(pivot.rotation()).y;
                rotated = false;
            }
            // Clears the camera's own offset from the pivot; otherwise the orbit's offset would be
            // added to the position given to the pivot below.
            cam.setPositionAndRotation(pivot.position(), pivot.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.idleOrbit = false;
        if (finite(camRotation)) pivot.setRotation(camRotation);
        placed = &pivot;
    }

    // currentDistance is zero or negative when settled, so the sum is the eased distance less the
    // pull-in.
    const Vec3 at = camPos + direction * (currentDistance + smoothedDistance) + playerUp * offsetAmt.y;
    if (finite(at)) placed->setPosition(at);

    if (!motor.moving) {
        aimZoomComponent->sideOffset = 0.f;
        aimZoomComponent->raise = 0.f;
    }
}

}  // namespace tq
