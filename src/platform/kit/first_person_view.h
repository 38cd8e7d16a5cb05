#pragma once
// Stand-in placement of the first-person view until the player camera takes
// it over: puts the look pivot (this object) at the body's eye, lean and bob
// included, turns it with the look controller, and gives the camera under it
// the bob's angles and the lean's roll. Removing this component hands the
// pivot back to whoever places it.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class AimZoom;
class LookController;
class PlayerMotor;
class GameObject;
class ViewAnimator;

class FirstPersonView : public Component {
public:
    Ref<PlayerMotor> motor;
    Ref<LookController> lookController;
    Ref<ViewAnimator> viewAnimator;   // optional
    Ref<AimZoom> aimZoom;             // optional
    Ref<GameObject> camera;           // the main camera, a child of this object

    float leanRoll = 8.f;             // degrees of roll at full lean

    // Eye point placed this frame (world).
    const Vec3& eye() const { return eye_; }

protected:
    void onStart() override;
    void lateUpdate() override;

private:
    Vec3 eye_{0.f};
    float eyeHeight_ = 0.f;
    float eyeVelocity_ = 0.f;
};

}  // namespace tq
