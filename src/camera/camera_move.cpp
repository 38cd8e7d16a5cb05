#include "camera/camera_move.h"

#include "platform/engine/engine.h"

namespace tq {

namespace {
// The turn covers dt × this of the remaining angle a frame: at 50 frames a
// second or fewer it faces the point at once.
constexpr float kTurnRate = 50.f;
}  // namespace

void CameraMove::onCreate() { CameraActivation = true; }

void CameraMove::update() {
    if (!CameraActivation) return;
    if (!CameraPosition) {
        log().errorOnce("camera-move-" + std::to_string(instanceId()),
                        "CameraMove on '" + gameObject().name() +
                            "' has no CameraPosition: give it the object to travel to; the "
                            "camera holds still");
        return;
    }
    const float dt = time().deltaTime;
    Transform& t = transform();
    const Vec3 goal = CameraPosition->transform().position();
    const Vec3 own = t.position();
    // 1. Turn towards the point; standing on it there is no direction to
    // face, so the camera keeps the one it has.
    const Vec3 towards = goal - own;
    if (glm::dot(towards, towards) > math::kEpsilon * math::kEpsilon)
        t.setRotation(math::slerp(t.rotation(), math::lookRotation(towards), dt * kTurnRate));
    // 2. A straight step of at most walkSpeed × dt, landing on the point.
    t.setPosition(math::moveTowards(own, goal, dt * walkSpeed));
}

}  // namespace tq
