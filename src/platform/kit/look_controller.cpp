#include "platform/kit/look_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/input_mapper.h"

namespace tq {

void LookController::addRecoil(float pitchKick, float yawKick) {
    if (!std::isfinite(pitchKick) || !std::isfinite(yawKick)) return;
    recoilX += pitchKick;
    recoilY += yawKick;
}

void LookController::setView(float yawDegrees, float pitchDegrees) {
    yaw = yawDegrees;
    pitch = std::clamp(pitchDegrees, pitchMin, pitchMax);
    recoilX = recoilY = recoilPitch = recoilYaw = 0.f;
    horizontalDelta = verticalDelta = 0.f;
    rebuildRotations();
    if (!thirdPerson) transform().setRotation(viewRotation());
}

Quat LookController::viewRotation() const {
    return baseRotation * yawRotation * pitchRotation;
}

void LookController::recoverRecoil(float dt) {
    // The view chases the kick quickly while the kick itself fades, so a shot
    // snaps the muzzle up and it settles back on its own.
    float follow = 1.f - std::exp(-recoilFollow * dt);
    recoilPitch += (recoilX - recoilPitch) * follow;
    recoilYaw += (recoilY - recoilYaw) * follow;
    float fade = std::exp(-recoilRecovery * dt);
    recoilX *= fade;
    recoilY *= fade;
}

void LookController::rebuildRotations() {
    yawRotation = math::angleAxis(yaw + recoilYaw + swayYaw, math::kUp);
    pitchRotation =
        math::angleAxis(-std::clamp(pitch + recoilPitch + swayPitch, -89.f, 89.f), math::kRight);
}

void LookController::update() {
    float dt = time().deltaTime;
    horizontalDelta = verticalDelta = 0.f;
    // A paused game does not turn: mouse motion at time scale 0 is dropped.
    if (dt > 0.f) {
        if (InputMapper* in = inputMapper.get()) {
            float k = sensitivity * sensitivityScale;
            horizontalDelta = in->lookX * k;
            verticalDelta = in->lookY * k * (invertY ? -1.f : 1.f);
        }
        if (!std::isfinite(horizontalDelta)) horizontalDelta = 0.f;
        if (!std::isfinite(verticalDelta)) verticalDelta = 0.f;
        yaw += horizontalDelta;
        // Keep yaw unwrapped but bounded, so float precision never degrades.
        if (std::abs(yaw) > 36000.f) yaw = std::fmod(yaw, 360.f);
        pitch = std::clamp(pitch + verticalDelta, pitchMin, pitchMax);
        recoverRecoil(dt);
    }
    rebuildRotations();
    if (!thirdPerson) transform().setRotation(viewRotation());
}

}  // namespace tq
