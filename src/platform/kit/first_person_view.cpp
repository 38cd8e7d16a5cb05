#include "platform/kit/first_person_view.h"

#include "platform/engine/engine.h"
#include "platform/kit/aim_zoom.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/view_animator.h"

namespace tq {

void FirstPersonView::onStart() {
    if (const PlayerMotor* body = motor.get()) eyeHeight_ = body->midPos;
    eyeVelocity_ = 0.f;
}

void FirstPersonView::lateUpdate() {
    const PlayerMotor* body = motor.get();
    const LookController* look = lookController.get();
    if (!body || !look || look->thirdPerson) return;
    float dt = time().deltaTime;
    // A paused frame leaves the view where it stands.
    if (dt > 0.f)
        eyeHeight_ = math::smoothDamp(eyeHeight_, body->midPos, eyeVelocity_, body->camDampTime, dt);

    // Bob from the walk cycle, scaled by what the zoom allows.
    const ViewAnimator* bob = viewAnimator.get();
    const AimZoom* zoom = aimZoom.get();
    float bx = bob ? bob->camPositionX * (zoom ? zoom->bobPositionX : 1.f) : 0.f;
    float by = bob ? bob->camPositionY * (zoom ? zoom->bobPositionY : 1.f) : 0.f;
    Vec3 a = bob ? bob->camAngles : Vec3(0.f);
    if (zoom) a *= Vec3(zoom->bobAngleX, zoom->bobAngleY, zoom->bobAngleZ);

    const Transform& t = body->transform();
    eye_ = t.position() + t.right() * (body->leanPos + bx) + math::kUp * (eyeHeight_ + by);
    transform().setPositionAndRotation(eye_, look->viewRotation());
    // Pitch takes the bob's y, yaw its x; leaning rolls the head into the lean.
    if (GameObject* cam = camera.get()) {
        cam->transform().setLocalPosition(Vec3(0.f));
        cam->transform().setLocalRotation(math::euler(-a.y, -a.x, -a.z - body->leanAmount * leanRoll));
    }
}

}  // namespace tq
