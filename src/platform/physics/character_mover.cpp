#include "platform/physics/character_mover.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace tq {

namespace {

constexpr int kSlideIterations = 4;
constexpr float kMinMove = 1e-5f;

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

void CharacterMover::onCreate() {
    body_ = gameObject().getComponent<CapsuleCollider>();
    if (!body_) body_ = &gameObject().addComponent<CapsuleCollider>();
}

void CharacterMover::recover(Vec3& position) {
    PhysicsWorld& world = PhysicsWorld::of(engine());
    for (int i = 0; i < kSlideIterations; ++i) {
        Vec3 push = world.depenetrate(*body_, position, collisionMask);
        float len = glm::length(push);
        if (len < 1e-4f) break;
        position += push + push / len * skinWidth;
    }
}

std::uint8_t CharacterMover::slide(Vec3& position, Vec3 motion, bool horizontal) {
    PhysicsWorld& world = PhysicsWorld::of(engine());
    const float walkable = std::cos(glm::radians(slopeLimit));
    std::uint8_t flags = kCollidedNone;
    for (int i = 0; i < kSlideIterations; ++i) {
        float len = glm::length(motion);
        if (len < kMinMove) break;
        PhysicsWorld::Sweep s = world.sweepBody(*body_, position, motion, collisionMask);
        if (!s.hit) {
            position += motion;
            break;
        }
        float travel = std::max(0.f, s.fraction * len - skinWidth);
        Vec3 dir = motion / len;
        position += dir * travel;
        Vec3 rest = dir * (len - travel);
        Vec3 n = s.normal;
        if (!horizontal) {
            flags |= n.y > 0.f ? kCollidedBelow : kCollidedAbove;
            if (n.y > 0.f) groundNormal_ = n;
            break;
        }
        if (n.y < walkable) {
            // A wall or a slope too steep to climb: slide along it level.
            flags |= kCollidedSides;
            n = math::normalizedOrZero(Vec3(n.x, 0.f, n.z));
            if (n == Vec3(0.f)) break;
        }
        motion = rest - n * glm::dot(rest, n);
    }
    return flags;
}

Vec3 CharacterMover::surfaceBeyond(const Vec3& contact, const Vec3& position) const {
    // The round bottom meets a step's edge with a steep normal; what counts
    // is the surface just past the edge.
    Vec3 out = math::normalizedOrZero(Vec3(contact.x - position.x, 0.f, contact.z - position.z));
    Vec3 from = contact + out * (2.f * skinWidth) + Vec3(0.f, 0.1f, 0.f);
    PhysicsWorld::Sweep s = PhysicsWorld::of(engine()).rayBody(
        *body_, from, from - Vec3(0.f, 0.2f, 0.f), collisionMask);
    return s.hit ? s.normal : Vec3(0.f);
}

std::uint8_t CharacterMover::move(const Vec3& motion) {
    if (!body_ || !finite(motion)) return kCollidedNone;
    Vec3 start = transform().position();
    recover(start);
    Vec3 level(motion.x, 0.f, motion.z);
    bool stepping = grounded_ && motion.y <= 0.f && glm::length(level) > kMinMove;
    Pass pass = attempt(start, motion, stepping);
    // The round bottom rides over edges higher than a step: refuse those.
    if (stepping && pass.landing.y - start.y > stepOffset + skinWidth)
        pass = attempt(start, motion, false);

    grounded_ = pass.grounded;
    groundNormal_ = pass.groundNormal;
    transform().setPosition(pass.position);
    PhysicsWorld::of(engine()).sync(*body_);
    return pass.flags;
}

CharacterMover::Pass CharacterMover::attempt(const Vec3& start, const Vec3& motion, bool stepping) {
    PhysicsWorld& world = PhysicsWorld::of(engine());
    const float walkable = std::cos(glm::radians(slopeLimit));
    Pass p;
    p.position = start;
    p.landing = start;
    p.groundNormal = groundNormal_;
    Vec3& pos = p.position;

    // 1. Up: the jump's rise and the step height, stopped by a ceiling.
    float rise = std::max(motion.y, 0.f) + (stepping ? stepOffset : 0.f);
    if (rise > 0.f) p.flags |= slide(pos, Vec3(0.f, rise, 0.f), false) & kCollidedAbove;
    float lifted = pos.y - start.y;

    // 2. Level: slide along walls.
    p.flags |= slide(pos, Vec3(motion.x, 0.f, motion.z), true);

    // 3. Down: back off the step, then the fall. Walking down a slope or off
    // a low step keeps to the ground; the probe looks a skin further so that
    // resting on the ground counts.
    float drop = (stepping ? std::min(stepOffset, lifted) : 0.f) + std::max(-motion.y, 0.f);
    bool keepDown = grounded_ && motion.y <= 0.f;
    float probe = drop + (keepDown ? stepOffset : 0.f) + 2.f * skinWidth;
    PhysicsWorld::Sweep s = world.sweepBody(*body_, pos, Vec3(0.f, -probe, 0.f), collisionMask);
    if (s.hit && s.normal.y > 0.f) {
        pos.y -= std::max(0.f, s.fraction * probe - skinWidth);
        p.flags |= kCollidedBelow;
        p.landing = s.point;
        p.groundNormal = s.normal.y < walkable ? surfaceBeyond(s.point, pos) : s.normal;
        p.grounded = p.groundNormal.y >= walkable;  // steep ground: slides, not stands
    } else {
        pos.y -= drop;
    }
    return p;
}

std::uint8_t CharacterMover::step(const Vec3& velocity, float dt) {
    if (!(dt > 0.f) || !finite(velocity)) return kCollidedNone;
    verticalSpeed_ += gravity * dt;
    if (grounded_ && verticalSpeed_ < 0.f) verticalSpeed_ = gravity * dt;  // stay pressed down
    Vec3 start = transform().position();
    std::uint8_t flags = move(Vec3(velocity.x * dt, verticalSpeed_ * dt, velocity.z * dt));
    if ((flags & kCollidedBelow) && grounded_ && verticalSpeed_ < 0.f) verticalSpeed_ = 0.f;
    if ((flags & kCollidedAbove) && verticalSpeed_ > 0.f) verticalSpeed_ = 0.f;
    velocity_ = (transform().position() - start) / dt;
    return flags;
}

bool CharacterMover::jump() {
    if (!grounded_) return false;
    verticalSpeed_ = jumpSpeed;
    grounded_ = false;
    return true;
}

}  // namespace tq
