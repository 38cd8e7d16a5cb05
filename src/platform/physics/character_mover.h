#pragma once
// Moves a capsule body (the player's) through the world: slides along
// walls, climbs steps, keeps to walkable ground, falls under gravity, jumps.
//
// The body is the CapsuleCollider on the same object (one is added at
// creation when missing). The mover owns its object's position: it moves the
// transform and re-poses the collider at once, so later queries in the frame
// see it. Colliders whose collision with the body is switched off
// (PhysicsWorld::ignoreCollision) do not block it; triggers never do.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/physics_types.h"

namespace tq {

class CapsuleCollider;

// What a move touched.
enum CollisionFlags : std::uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4,
};

class CharacterMover : public Component {
  public:
    // --- settings
    float stepOffset = 0.35f;              // highest step climbed, metres
    float slopeLimit = 45.f;               // steepest walkable ground, degrees
    float skinWidth = 0.02f;               // gap kept to what the body touches, metres
    float gravity = -9.81f;                // vertical acceleration, metres per second squared
    float jumpSpeed = 5.f;                 // upward speed of a jump, metres per second
    LayerMask collisionMask = kAllLayers;  // layers that block the body

    // Moves by `motion` (world, metres) now and returns what it touched.
    std::uint8_t move(const Vec3& motion);
    // One frame of walking: horizontal `velocity` (metres per second; its y
    // is ignored) plus gravity and any jump, over `dt` game seconds.
    std::uint8_t step(const Vec3& velocity, float dt);
    // Starts a jump when standing on ground; false in the air.
    bool jump();

    // Standing on walkable ground after the last move.
    bool isGrounded() const { return grounded_; }
    const Vec3& groundNormal() const { return groundNormal_; }
    // Metres per second, positive up; reset on landing and under ceilings.
    float verticalSpeed() const { return verticalSpeed_; }
    // The displacement of the last move divided by its time (step only).
    const Vec3& velocity() const { return velocity_; }
    CapsuleCollider* body() const { return body_; }

  protected:
    void onCreate() override;

  private:
    struct Pass {
        Vec3 position{0.f};
        Vec3 landing{0.f};  // where the body touched down
        Vec3 groundNormal{0.f, 1.f, 0.f};
        std::uint8_t flags = kCollidedNone;
        bool grounded = false;
    };
    // One try at a move from `start`, with or without lifting over a step.
    Pass attempt(const Vec3& start, const Vec3& motion, bool stepping);
    // Moves along `motion` sliding on what it meets; returns flags of the pass.
    std::uint8_t slide(Vec3& position, Vec3 motion, bool horizontal);
    void recover(Vec3& position);
    // The normal of the ground just outside a contact point; zero if none.
    Vec3 surfaceBeyond(const Vec3& contact, const Vec3& position) const;

    CapsuleCollider* body_ = nullptr;
    bool grounded_ = false;
    bool jumpQueued_ = false;
    Vec3 groundNormal_{0.f, 1.f, 0.f};
    float verticalSpeed_ = 0.f;
    Vec3 velocity_{0.f};
};

}  // namespace tq
