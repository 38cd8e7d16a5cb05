#pragma once
// The player's view, on the main camera. It follows the player body with a
// smoothed position, eye height and stance, adds the kit's head bob, roll and
// camera animation in first person, and offers a third-person view that
// orbits the player, pulls in in front of obstacles and zooms for aiming.
// The toggle button enters third person on its press; a tap returns to first
// person gradually; holding it orbits freely.
//
// Arrangement it relies on: this object is the main camera; its parent is the
// look pivot carrying LookController and ViewAnimator; this object carries an
// Animator whose layer-0 state ends the camera animation; `playerObj` carries
// PlayerMotor, PlayerVitals, AimZoom, InputMapper (and optionally
// OriginShifter); PlayerVitals' weapon object carries WeaponRack and
// WeaponSway.
//
// Other components find the player through this component: the main
// camera's `playerObj` and `weaponObj`, which scenes set when they build the
// player. A required reference missing at creation is logged once, naming the
// field, and the camera then holds still.
//
// Runs in lateUpdate, after the body, the look and the weapons have moved.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class Animator;
class AimZoom;
class GameObject;
class InputMapper;
class LookController;
class OriginShifter;
class PlayerAvatar;
class PlayerMotor;
class PlayerVitals;
class Transform;
class ViewAnimator;
class WeaponRack;
class WeaponState;
class WeaponSway;

class CameraControl : public Component {
public:
    Ref<GameObject> gun;                         // not read by the camera
    Ref<GameObject> playerObj;                   // the player body (required)
    Ref<GameObject> weaponObj;                   // replaced at creation by the vitals' weapon object

private:
    Transform* myTransform = nullptr;

public:
    Ref<PlayerMotor> motorComponent;

private:
    Ref<AimZoom> aimZoomComponent;

public:
    Ref<LookController> lookComponent;

private:
    Ref<OriginShifter> originShifterComponent;  // optional

public:
    Ref<PlayerVitals> vitalsComponent;

private:
    Ref<InputMapper> InputComponent;

public:
    Ref<WeaponSway> swayComponent;
    Ref<ViewAnimator> viewAnimatorComponent;

private:
    Ref<Component> AnimationComponent;           // not used
    Ref<Animator> AnimatorComponent;
    Ref<WeaponRack> weaponRackComponent;
    Ref<WeaponState> currentWeaponStateComponent;

public:
    Ref<GameObject> avatarObj;                   // written by PlayerAvatar; not read
    Ref<PlayerAvatar> avatarComponent;           // optional: told when a return to first person ends
    bool constantLooking = false;                // the third-person view never orbits on its own
    Vec3 CameraAnglesAnim{0.f};                  // extra first-person view angles
    Vec3 bobAngles{0.f};                         // not used

private:
    Quat tempCamAngles{1.f, 0.f, 0.f, 0.f};
    float deltaAmt = 0.f;
    float returnSpeedAmt = 4.f;
    bool landState = false;
    float landStartTime = 0.f;
    float landTime = 0.35f;
    float landAmt = 1.f;
    float landValue = 0.f;
    float gunDown = 0.f;

public:
    float dampOriginX = 0.f;                     // not used
    float dampOriginY = 0.f;                     // not used
    bool allowThirdPerson = true;
    bool allowFirstPerson = true;
    bool thirdPersonActive = false;

private:
    Vec3 dampVel{0.f};

public:
    float camSmoothSpeed = 0.075f;
    float lerpSpeedAmt = 0.f;

private:
    Transform* playerObjTransform = nullptr;

public:
    Transform* mainCameraTransform = nullptr;
    float movingTime = 0.f;                      // game time of the last scripted move
    Vec3 targetPos{1.f, 1.f, 1.f};

private:
    Vec3 targetPos2{0.f};

public:
    Vec3 camPos{0.f};
    Vec3 tempLerpPos{1.f, 1.f, 1.f};

private:
    float rollAmt = 0.f;
    float lookRollAmt = 0.f;

public:
    float horizontalRotateSpeed = 5.f;           // not read by the camera
    float verticalRotateSpeed = 5.f;             // not read by the camera
    Vec2 offset{0.f};                            // scene value; third person: x sideways, y orbit height

private:
    Vec2 offsetAmt{0.f};

public:
    float minZoom = 1.45f;
    float maxZoom = 10.f;

private:
    float vertical = 0.f;
    float horizontal = 0.f;

public:
    float verticalMin = -25.f;
    float verticalMax = 85.f;

private:
    bool angleState = false;
    bool tpState = false;

public:
    float tpPressTime = 0.f;

private:
    bool tpPressState = true;

public:
    bool rotating = false;

private:
    bool idleRotating = false;
    bool rotated = false;

public:
    float zoomDistance = 0.f;

private:
    float previousZoomDist = 0.f;
    bool zoomState = false;

public:
    float sphereSizeTpCol = 0.3f;
    float rayTestPadding = -0.5f;

private:
    float smoothedDistance = 0.f;
    float targetDistance = 0.f;

public:
    float currentDistance = 0.f;

private:
    RaycastHit hit;                              // not used
    Vec3 direction{0.f};
    Quat camRotation{1.f, 0.f, 0.f, 0.f};
    bool tpSwitching = false;
    bool tpScopeState = false;

public:
    float fpZoomHeadHeight = 1.27f;
    float tpModeSwitchZoomDist = 0.65f;

private:
    float distanceVelocity = 0.f;
    float dampVelocity = 0.f;
    float dampOrg = 0.f;
    float stancePos = 0.f;
    float stancePosAmt = 0.f;

public:
    bool viewUnderwater = false;
    LayerMask clipMask = kAllLayers;

    // The remainder of `angle` / 360 (sign of `angle` kept), clamped to
    // [min, max]. A non-finite angle comes back non-finite; the camera keeps
    // its last angles then.
    static float ClampAngle(float angle, float min, float max);

protected:
    void onCreate() override;
    void lateUpdate() override;

private:
    float AdjustLineOfSight(const Vec3& target, const Vec3& direction);

    // Every required reference present; logs the first missing one once.
    bool referencesReady();
    void correctSceneValues();
    void viewFrame(float now, float dt, float sdt);
    void firstPersonFrame(float now, float dt);
    void thirdPersonFrame(float now, float dt, float sdt);
    void landingDip(float now, float dt);
    bool playerInUsualPlace() const;
    bool playerIdle(float now) const;

    bool missingLogged_ = false;
};

}  // namespace tq
