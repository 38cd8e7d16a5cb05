#include "platform/kit/view_animator.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/player_motor.h"

namespace tq {

namespace {
constexpr float kTwoPi = 6.28318531f;
}

void ViewAnimator::update() {
    float dt = time().deltaTime;
    if (!(dt > 0.f)) return;
    const PlayerMotor* body = motor.get();

    // 1. How strongly the walk shows: full on the ground at walking speed,
    //    more when sprinting, a slow sway when swimming, none in the air.
    float speed = 0.f;
    float target = 0.f;
    if (body && !body->dead()) {
        speed = std::sqrt(body->velocity.x * body->velocity.x + body->velocity.z * body->velocity.z);
        if (body->swimming)
            target = swimScale;
        else if (body->moving)
            target = body->isSprinting ? sprintScale : std::min(1.f, speed / body->walkSpeed);
    }
    weight_ = math::moveTowards(weight_, target, settleSpeed * dt);

    // 2. Advance the cycle by distance covered; count a step at each half.
    float before = phase;
    float advance = (body && body->swimming) ? 0.35f * dt : speed * dt / strideLength;
    phase = math::repeat(phase + advance, 1.f);
    if (weight_ > 0.f && (std::floor(before * 2.f) != std::floor(phase * 2.f))) ++footsteps;

    // 3. The eye traces a figure of eight: one sideways swing per cycle,
    //    one dip per step.
    float a = phase * kTwoPi;
    float sway = std::sin(a);
    float dip = -std::abs(std::cos(a));
    camPositionX = sway * bobWidth * weight_;
    camPositionY = (dip + 0.5f) * bobHeight * weight_;
    camAngles = Vec3(sway * bobYaw, dip * bobPitch, -sway * bobRoll) * weight_;
    weaponPositionX = camPositionX * 0.5f;
    weaponPositionY = camPositionY * 0.5f;
}

}  // namespace tq
