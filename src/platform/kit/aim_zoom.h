#pragma once
// Aiming down the sights: eases the main camera's field of view to the
// weapon's zoom while the aim input is held, shows the scope overlay for a
// scoped weapon, and keeps the bob and roll amounts the view applies (smaller
// while aiming). It also moves the weapon with the body: a sideways offset
// from strafing and a raise that lowers the weapon while sprinting.
//
// The weapon in hand tells it what aiming means with setAimTarget(); without
// a call, aiming zooms to defaultAimFov without a scope.

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

namespace render {
class Camera;
}
class InputMapper;
class LookController;
class PlayerMotor;

class AimZoom : public Component {
public:
    // --- scene references
    Ref<render::Camera> camera;        // the main camera whose field of view zooms
    Ref<InputMapper> inputMapper;
    Ref<PlayerMotor> motor;
    Ref<LookController> lookController;  // its sensitivity follows the zoom

    // --- field of view, vertical degrees
    float normalFov = 65.f;
    float defaultAimFov = 45.f;
    float zoomSpeed = 12.f;            // how fast the view eases to its target, per second
    bool canAimWhileSprinting = false;

    // --- bob amounts the view multiplies the walk cycle by (1 = full bob)
    float bobPositionX = 1.f;
    float bobPositionY = 1.f;
    float bobAngleX = 1.f;
    float bobAngleY = 1.f;
    float bobAngleZ = 1.f;
    float aimBobScale = 0.25f;         // the bob amounts while aiming
    // --- roll, degrees per unit of the thing that causes it
    float sprintStrafeRoll = 2.f;      // per unit of sideways input while sprinting
    float walkStrafeRoll = 1.f;        // per unit of sideways input while walking
    float lookRoll = 0.03f;            // per unit of the weapon's sideways offset
    float slowMotionLookRoll = 0.02f;  // the same below normal time scale
    float swimLookRoll = 0.05f;        // the same with the view under water
    float rollReturnSpeed = 4.f;       // how fast roll settles, per second
    float rollReturnSpeedUnderwater = 1.5f;

    // --- weapon offsets from the body, metres
    float strafeOffset = 0.03f;        // sideways shift at full strafe
    float sprintLower = 0.06f;         // drop while sprinting
    float offsetSpeed = 6.f;           // per second

    // --- the scope: zoom steps and breath
    // Fields of view a scoped weapon steps through (the zoom button), as
    // fractions of its aimed field of view; the first is the aim itself.
    std::vector<float> scopeSteps{1.f, 0.6f, 0.35f};
    int zoomStep = 0;                  // index into scopeSteps, kept across aims
    float breathSway = 0.35f;          // degrees the scoped view drifts at the widest step
    float breathPeriod = 4.f;          // seconds of one breath
    float holdBreathSeconds = 4.f;     // the drift stops this long while the breath is held
    float breathRecoverSeconds = 3.f;  // then it comes back stronger until recovered
    bool holdingBreath = false;        // output: the drift is stopped now

    // --- outputs
    bool zoomed = false;               // aiming this frame
    bool scopeOverlay = false;         // draw the scope (scoped weapon, zoom reached)
    float currentFov = 65.f;           // what the camera shows, degrees
    float sideOffset = 0.f;            // weapon's sideways offset, metres (+ right)
    float raise = 0.f;                 // weapon's vertical offset, metres (+ up)
    float jumpAmount = 0.f;            // weapon's landing dip, metres, written by the view

    // The weapon in hand: its aimed field of view (degrees) and whether it
    // has a scope. A non-finite or out-of-range fov falls back to defaultAimFov.
    void setAimTarget(float fovDegrees, bool scoped);
    float aimFov() const { return aimFov_; }
    // The field of view aiming eases to now: the weapon's, narrowed by the
    // zoom step when it has a scope.
    float aimTargetFov() const;
    // The next zoom step (the last wraps to the first); nothing without a scope.
    void nextZoomStep();
    bool scoped() const { return scoped_; }

protected:
    void onCreate() override;
    void update() override;

private:
    void updateZoom(float dt);
    void updateBobAmounts();
    void updateWeaponOffsets(float dt);
    void updateBreath(float dt);

    float aimFov_ = 45.f;
    bool scoped_ = false;
    bool targetSet_ = false;
    float breathClock_ = 0.f;   // seconds into the breathing
    float heldFor_ = 0.f;       // seconds the breath has been held
    float recovering_ = 0.f;    // seconds of recovery left
};

}  // namespace tq
