#include "platform/kit/aim_zoom.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/render/camera.h"

namespace tq {

namespace {
// A scope shows once the view is this close to its zoom, degrees.
constexpr float kScopeShowsWithin = 1.5f;
}  // namespace

void AimZoom::onCreate() {
    GameObject& self = gameObject();
    if (!inputMapper) inputMapper = self.getComponent<InputMapper>();
    if (!motor) motor = self.getComponent<PlayerMotor>();
    if (!targetSet_) aimFov_ = defaultAimFov;
    currentFov = normalFov;
    if (render::Camera* cam = camera.get()) cam->fieldOfView = currentFov;
}

void AimZoom::setAimTarget(float fovDegrees, bool isScoped) {
    targetSet_ = true;
    aimFov_ = (std::isfinite(fovDegrees) && fovDegrees > 1.f && fovDegrees < 179.f) ? fovDegrees
                                                                                   : defaultAimFov;
    scoped_ = isScoped;
}

void AimZoom::update() {
    float dt = time().deltaTime;
    if (!(dt > 0.f)) return;
    updateZoom(dt);
    updateBobAmounts();
    updateWeaponOffsets(dt);
}

void AimZoom::updateZoom(float dt) {
    const InputMapper* in = inputMapper.get();
    const PlayerMotor* body = motor.get();
    bool wants = in && in->aimHeld;
    bool blocked = body && (body->dead() || (body->isSprinting && !canAimWhileSprinting));
    zoomed = wants && !blocked;

    float target = zoomed ? aimFov_ : normalFov;
    // Exponential ease: the same feel at any frame rate, never overshoots.
    currentFov += (target - currentFov) * (1.f - std::exp(-zoomSpeed * dt));
    if (std::abs(target - currentFov) < 0.01f) currentFov = target;
    scopeOverlay = zoomed && scoped_ && std::abs(currentFov - aimFov_) < kScopeShowsWithin;
    if (render::Camera* cam = camera.get()) cam->fieldOfView = currentFov;
    // Turning slows with the zoom so the aim point moves as far on screen.
    if (LookController* look = lookController.get())
        look->sensitivityScale = currentFov / normalFov;
}

void AimZoom::updateBobAmounts() {
    float k = zoomed ? aimBobScale : 1.f;
    bobPositionX = bobPositionY = k;
    bobAngleX = bobAngleY = bobAngleZ = k;
}

void AimZoom::updateWeaponOffsets(float dt) {
    const PlayerMotor* body = motor.get();
    float side = 0.f;
    float up = 0.f;
    if (body && body->moving) {
        // Strafing pushes the weapon the other way; sprinting carries it low.
        side = -body->inputX * strafeOffset * (zoomed ? 0.2f : 1.f);
        up = body->isSprinting ? -sprintLower : 0.f;
    }
    float k = 1.f - std::exp(-offsetSpeed * dt);
    sideOffset += (side - sideOffset) * k;
    raise += (up - raise) * k;
}

}  // namespace tq
