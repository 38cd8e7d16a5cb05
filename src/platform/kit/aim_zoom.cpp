#include "platform/kit/aim_zoom.h"

#include <algorithm>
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

float AimZoom::aimTargetFov() const {
    if (!scoped_ || scopeSteps.empty()) return aimFov_;
    const int i = std::clamp(zoomStep, 0, static_cast<int>(scopeSteps.size()) - 1);
    return std::clamp(aimFov_ * scopeSteps[static_cast<std::size_t>(i)], 1.f, aimFov_);
}

void AimZoom::nextZoomStep() {
    if (!scoped_ || scopeSteps.empty()) return;
    zoomStep = (zoomStep + 1) % static_cast<int>(scopeSteps.size());
}

void AimZoom::update() {
    float dt = time().deltaTime;
    if (!(dt > 0.f)) return;
    if (const InputMapper* in = inputMapper.get(); in && in->zoomStepPressed && zoomed)
        nextZoomStep();
    updateZoom(dt);
    updateBreath(dt);
    updateBobAmounts();
    updateWeaponOffsets(dt);
}

void AimZoom::updateZoom(float dt) {
    const InputMapper* in = inputMapper.get();
    const PlayerMotor* body = motor.get();
    bool wants = in && in->aimHeld;
    bool blocked = body && (body->dead() || (body->isSprinting && !canAimWhileSprinting));
    zoomed = wants && !blocked;

    const float aimed = aimTargetFov();
    float target = zoomed ? aimed : normalFov;
    // Exponential ease: the same feel at any frame rate, never overshoots.
    currentFov += (target - currentFov) * (1.f - std::exp(-zoomSpeed * dt));
    if (std::abs(target - currentFov) < 0.01f) currentFov = target;
    // The scope shows once the view is near the weapon's first step, and
    // stays through the narrower ones.
    scopeOverlay = zoomed && scoped_ && currentFov < aimFov_ + kScopeShowsWithin;
    if (render::Camera* cam = camera.get()) cam->fieldOfView = currentFov;
    // Turning slows with the zoom so the aim point moves as far on screen.
    if (LookController* look = lookController.get())
        look->sensitivityScale = currentFov / normalFov;
}

// A slow figure-eight drift of the scoped view, wider the more it is zoomed
// in; holding the breath stills it for a while, after which it comes back
// stronger until the breath recovers.
void AimZoom::updateBreath(float dt) {
    const InputMapper* in = inputMapper.get();
    const bool scopedNow = zoomed && scoped_;
    const bool wantsHold = scopedNow && in && in->holdBreathHeld && recovering_ <= 0.f;
    if (wantsHold) {
        heldFor_ += dt;
        if (heldFor_ >= holdBreathSeconds) {
            recovering_ = breathRecoverSeconds;
            heldFor_ = 0.f;
        }
    } else {
        if (heldFor_ > 0.f) recovering_ = breathRecoverSeconds * (heldFor_ / holdBreathSeconds);
        heldFor_ = 0.f;
        recovering_ = std::max(0.f, recovering_ - dt);
    }
    holdingBreath = wantsHold && heldFor_ > 0.f;
    LookController* look = lookController.get();
    if (!look) return;
    if (!scopedNow || holdingBreath) {
        // Settles quickly rather than jumping.
        const float k = std::exp(-8.f * dt);
        look->swayPitch *= k;
        look->swayYaw *= k;
        return;
    }
    breathClock_ += dt;
    const float w = 6.2831853f / std::max(0.5f, breathPeriod);
    const float zoom = aimFov_ / std::max(1.f, aimTargetFov());
    const float amount = breathSway * std::sqrt(zoom) * (recovering_ > 0.f ? 2.f : 1.f);
    look->swayPitch = amount * std::sin(w * breathClock_);
    look->swayYaw = 0.6f * amount * std::sin(0.5f * w * breathClock_ + 0.7f);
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
