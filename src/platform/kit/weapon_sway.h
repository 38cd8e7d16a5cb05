#pragma once
// The weapon lags behind the look: turning swings it the other way and it
// springs back. Sits on the weapon holder (under the main camera) and is the
// only writer of that object's local pose: rest pose + sway + the aim zoom's
// offsets + the head bob's weapon share.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class AimZoom;
class LookController;
class ViewAnimator;

class WeaponSway : public Component {
public:
    Ref<LookController> lookController;
    Ref<AimZoom> aimZoom;              // optional
    Ref<ViewAnimator> viewAnimator;    // optional

    Vec3 restPosition{0.f};            // local, metres; taken from the transform at creation
    float swayAmount = 0.004f;         // metres per degree of look motion
    float swayLimit = 0.06f;           // metres
    float swayTilt = 0.4f;             // degrees of roll per degree of yaw motion
    float returnSpeed = 6.f;           // per second
    float aimedScale = 0.3f;           // sway while aiming

    // --- outputs (the camera zeroes them when it hands the view back)
    float localSide = 0.f;             // metres, + right
    float localRaise = 0.f;            // metres, + up

protected:
    void onCreate() override;
    void update() override;

private:
    float tilt_ = 0.f;
};

}  // namespace tq
