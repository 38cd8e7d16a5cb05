#include "platform/kit/player_motor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/water_zone.h"
#include "platform/physics/character_mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {

// Buoyancy spring: stiffness per second squared, critically damped.
constexpr float kFloatStiffness = 10.f;
constexpr float kFloatDamping = 6.3f;  // 2 * sqrt(kFloatStiffness)
// Leaving the water needs this much less depth than entering, so the body
// does not flicker between swimming and wading at the threshold.
constexpr float kSwimHysteresis = 0.2f;

bool ownCollider(const RaycastHit& hit, const Transform& body) {
    const Transform* t = hit.transform();
    return t && (t == &body || t->isChildOf(body));
}

}  // namespace

void PlayerMotor::onCreate() {
    GameObject& self = gameObject();
    if (!bodyCollider) bodyCollider = self.getComponent<CapsuleCollider>();
    if (!mover) mover = self.getComponent<CharacterMover>();
    if (!inputMapper) inputMapper = self.getComponent<InputMapper>();
    if (!mainObj && transform().parent()) mainObj = &transform().parent()->gameObject();
    if (CapsuleCollider* body = bodyCollider.get()) {
        body->setHeight(standingHeight);
        body->setCenter(Vec3(0.f, standingHeight * 0.5f, 0.f));
        if (SphereCollider* head = leanCollider.get())
            PhysicsWorld::of(engine()).ignoreCollision(*body, *head);
    }
    midPos = standingHeight * eyeFraction;
    if (lookController) transform().setRotation(math::angleAxis(lookController->yaw, math::kUp));
}

// --- per frame ---------------------------------------------------------------

void PlayerMotor::update() {
    float dt = time().deltaTime;
    if (!(dt > 0.f) || !mover || !bodyCollider) return;
    // 1. What the player asks for (nothing while dead or input is off).
    readInput();
    // 2. Turn the body with the view, so strafing follows the look.
    if (lookController) transform().setRotation(math::angleAxis(lookController->yaw, math::kUp));
    // 3. Stance: capsule height and the eye on it.
    updateStance(dt);
    // 4. Move: swim in deep water, otherwise walk, sprint, jump or fall.
    if (swimming)
        swim(dt);
    else
        moveOnGround(dt);
    // 5. Falls and landings.
    trackFall();
    // 6. Lean around cover, after the body has moved.
    updateLean(dt);
}

void PlayerMotor::readInput() {
    InputMapper* in = inputMapper.get();
    if (dead_ || !in || !in->inputEnabled) {
        inputX = inputY = leanInput_ = 0.f;
        jumpWanted_ = crouchWanted_ = proneWanted_ = sprintWanted_ = false;
        return;
    }
    inputX = std::clamp(std::isfinite(in->moveX) ? in->moveX : 0.f, -1.f, 1.f);
    inputY = std::clamp(std::isfinite(in->moveY) ? in->moveY : 0.f, -1.f, 1.f);
    jumpWanted_ = in->jumpPressed;
    crouchWanted_ = in->crouchPressed;
    proneWanted_ = in->pronePressed;
    sprintWanted_ = in->sprintHeld;
    leanInput_ = (in->leanRightHeld ? 1.f : 0.f) - (in->leanLeftHeld ? 1.f : 0.f);
}

float PlayerMotor::targetHeight() const {
    if (dead_) return deadHeight;
    switch (stance_) {
        case Stance::Crouched: return crouchingHeight;
        case Stance::Prone: return proneHeight;
        case Stance::Standing: break;
    }
    return standingHeight;
}

bool PlayerMotor::roomToStand(float height) const {
    const CapsuleCollider* body = bodyCollider.get();
    float now = body->height();
    if (height <= now) return true;
    // From just under the head straight up by the growth, a little beyond.
    Vec3 top = transform().position() + math::kUp * (now - 0.05f);
    float reach = height - now + 0.1f;
    PhysicsWorld::of(engine()).raycastAll(top, math::kUp, hits_, reach, mover->collisionMask,
                                          TriggerHits::Ignore);
    for (const RaycastHit& h : hits_)
        if (!ownCollider(h, transform())) return false;
    return true;
}

void PlayerMotor::updateStance(float dt) {
    // Requests: crouch and prone toggle; a jump or a sprint from low stands up.
    Stance wanted = stance_;
    if (crouchWanted_) wanted = stance_ == Stance::Crouched ? Stance::Standing : Stance::Crouched;
    if (proneWanted_) wanted = stance_ == Stance::Prone ? Stance::Standing : Stance::Prone;
    if (stance_ != Stance::Standing && (jumpWanted_ || (sprintWanted_ && inputY > 0.1f))) {
        wanted = stance_ == Stance::Prone ? Stance::Crouched : Stance::Standing;
        jumpWanted_ = false;  // the press was spent getting up
    }
    if (swimming) wanted = Stance::Standing;
    if (wanted != stance_) {
        float h = wanted == Stance::Standing ? standingHeight
                  : wanted == Stance::Crouched ? crouchingHeight
                                               : proneHeight;
        // Only get up where the head has room.
        if (roomToStand(h)) stance_ = wanted;
    }
    isCrouched = stance_ == Stance::Crouched;
    isProne = stance_ == Stance::Prone;

    CapsuleCollider& body = *bodyCollider;
    float target = targetHeight();
    float h = body.height();
    if (h != target) {
        // Grow only into free space; shrink at once towards the feet.
        float next = math::moveTowards(h, target, stanceSpeed * dt);
        next = std::max(next, 2.f * body.radius());
        if (next <= h || roomToStand(next)) {
            body.setHeight(next);
            body.setCenter(Vec3(0.f, next * 0.5f, 0.f));
        }
    }
    float eye = dead_ ? deadEyeHeight : body.height() * eyeFraction;
    // The dying fall takes the view down quickly but not in one frame.
    midPos = dead_ ? math::moveTowards(midPos, eye, 3.f * dt) : eye;
}

void PlayerMotor::updateLean(float dt) {
    float target = (isSprinting || swimming || isProne || dead_) ? 0.f : leanInput_;
    leanAmount = math::moveTowards(leanAmount, target, leanSpeed * dt);
    if (std::abs(leanAmount) > 1e-4f) {
        // A wall beside the head limits how far it leans out.
        const SphereCollider* head = leanCollider.get();
        float headRadius = head ? head->radius() : 0.15f;
        Vec3 eye = transform().position() + math::kUp * midPos;
        Vec3 side = transform().right() * (leanAmount > 0.f ? 1.f : -1.f);
        float reach = std::abs(leanAmount) * leanDistance + headRadius;
        PhysicsWorld::of(engine()).raycastAll(eye, side, hits_, reach, leanBlockMask,
                                              TriggerHits::Ignore);
        float room = reach;
        for (const RaycastHit& h : hits_)
            if (!ownCollider(h, transform())) room = std::min(room, h.distance);
        float allowed = std::max(0.f, (room - headRadius) / leanDistance);
        if (std::abs(leanAmount) > allowed) leanAmount = std::copysign(allowed, leanAmount);
    }
    leanPos = leanAmount * leanDistance;
    if (Transform* pivot = leanPivotTransform()) {
        pivot->setLocalPosition(Vec3(leanPos, midPos, 0.f));
        pivot->setLocalRotation(math::angleAxis(-leanAmount * 10.f, math::kForward));
    }
}

void PlayerMotor::moveOnGround(float dt) {
    CharacterMover& m = *mover;
    grounded = m.isGrounded();
    isSprinting = sprintWanted_ && inputY > 0.1f && stance_ == Stance::Standing && !dead_ &&
                  (grounded || isSprinting);
    float speed = dead_                           ? 0.f
                  : stance_ == Stance::Prone    ? proneSpeed
                  : stance_ == Stance::Crouched ? crouchSpeed
                  : isSprinting                 ? sprintSpeed
                                                : walkSpeed;
    Vec3 local(inputX, 0.f, inputY);
    if (glm::length(local) > 1.f) local = glm::normalize(local);
    if (local.z < 0.f) local.z *= backwardScale;
    Vec3 wish = transform().rotation() * local * speed;
    wish.y = 0.f;
    planarVelocity_ =
        math::moveTowards(planarVelocity_, wish, (grounded ? groundAcceleration : airAcceleration) * dt);

    if (jumpWanted_ && grounded && stance_ == Stance::Standing && m.jump()) jumping = true;

    std::uint8_t flags = m.step(planarVelocity_, dt);
    if (flags & kCollidedSides) {
        // Whatever the wall took is gone, so acceleration starts from the slide.
        Vec3 v = m.velocity();
        planarVelocity_ = Vec3(v.x, 0.f, v.z);
    }
    grounded = m.isGrounded();
    if (grounded && m.verticalSpeed() <= 0.f) jumping = false;
    velocity = Vec3(m.velocity().x, m.verticalSpeed(), m.velocity().z);
    moving = grounded && glm::length(Vec3(velocity.x, 0.f, velocity.z)) > 0.5f;

    // Deep enough water turns walking into swimming.
    if (WaterZone* w = water_.get())
        if (w->surfaceHeight() - transform().position().y > swimDepth) swimming = true;
}

void PlayerMotor::swim(float dt) {
    CharacterMover& m = *mover;
    WaterZone* w = water_.get();
    float surface = w ? w->surfaceHeight() : transform().position().y;
    float depth = surface - transform().position().y;
    if (!w || depth < swimDepth - kSwimHysteresis) {
        swimming = false;
        moveOnGround(dt);
        return;
    }
    isSprinting = false;
    jumping = false;
    // Float with the eye just above the surface: a damped spring on the
    // mover's own vertical speed, so leaving the water carries no stale fall.
    float savedGravity = m.gravity;
    float offset = (surface - floatDepth) - transform().position().y;
    if (m.isGrounded() && offset > 0.05f) {
        // Push off the bottom: the mover keeps a body that rises by less than
        // its ground probe on the ground, so the first lift must clear it.
        float savedJump = m.jumpSpeed;
        m.jumpSpeed = std::max(1.f, 3.f * m.skinWidth / dt);
        m.jump();
        m.jumpSpeed = savedJump;
    }
    m.gravity = kFloatStiffness * offset - kFloatDamping * m.verticalSpeed();
    Vec3 local(inputX, 0.f, inputY);
    if (glm::length(local) > 1.f) local = glm::normalize(local);
    Vec3 wish = transform().rotation() * local * (dead_ ? 0.f : swimSpeed);
    wish.y = 0.f;
    planarVelocity_ = math::moveTowards(planarVelocity_, wish, airAcceleration * 2.f * dt);
    m.step(planarVelocity_, dt);
    m.gravity = savedGravity;
    grounded = false;
    velocity = Vec3(m.velocity().x, m.verticalSpeed(), m.velocity().z);
    moving = glm::length(Vec3(velocity.x, 0.f, velocity.z)) > 0.5f;
}

void PlayerMotor::trackFall() {
    float y = transform().position().y;
    // Water catches a fall like ground does.
    bool supported = grounded || swimming;
    if (!supported) {
        if (wasGrounded_) fallTop_ = y;
        fallTop_ = std::max(fallTop_, y);
        fallingDistance = fallTop_ - y;
    } else {
        if (!wasGrounded_) {
            lastLandingFall = std::max(0.f, fallTop_ - y);
            lastLandingTime = time().time;
        }
        fallingDistance = 0.f;
    }
    wasGrounded_ = supported;
}

// --- operations ----------------------------------------------------------------

void PlayerMotor::kill() {
    if (dead_) return;
    dead_ = true;
    isSprinting = false;
    leanInput_ = 0.f;
    if (InputMapper* in = inputMapper.get()) in->inputEnabled = false;
}

void PlayerMotor::revive() {
    if (!dead_) return;
    dead_ = false;
    stance_ = Stance::Standing;
    if (InputMapper* in = inputMapper.get()) in->inputEnabled = true;
}

void PlayerMotor::teleport(const Vec3& position, float yawDegrees) {
    transform().setPosition(position);
    planarVelocity_ = Vec3(0.f);
    fallingDistance = 0.f;
    fallTop_ = position.y;
    double now = time().time;
    lastMoveScriptedTime = now;
    if (LookController* look = lookController.get()) {
        look->setView(yawDegrees, look->pitch);
        look->playerMovedTime = now;
    }
    transform().setRotation(math::angleAxis(yawDegrees, math::kUp));
    // The collider follows at once so this frame's queries see the new place.
    if (mover) mover->move(Vec3(0.f));
}

Transform* PlayerMotor::leanPivotTransform() const {
    GameObject* o = leanPivot.get();
    return o ? &o->transform() : nullptr;
}

void PlayerMotor::noteDrop() { lastDropTime = time().time; }

Vec3 PlayerMotor::eyePosition() const {
    return transform().position() + math::kUp * midPos + transform().right() * leanPos;
}

void PlayerMotor::enterWater(WaterZone& zone) { water_ = &zone; }

void PlayerMotor::leaveWater(WaterZone& zone) {
    if (water_.get() == &zone) water_ = nullptr;
}

}  // namespace tq
