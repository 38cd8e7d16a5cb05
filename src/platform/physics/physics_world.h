#pragma once
// The scene's collision world (Bullet underneath): ray, all-hits ray, line
// and sphere queries against layer masks, per-pair collision switching, and
// the trigger volumes' enter / stay / exit reports.
//
// Colliders join the world while active. Moving (non-static) colliders are
// re-posed once a frame in the physics step, so a query sees an object where
// it stood at the end of the previous frame's simulation, or where the
// character mover last put it. Static ones are posed on joining and once more
// in the next physics step (builders may place them after adding the
// collider), then never again. syncTransforms() brings every pose up to date.
//
// Bad input is answered, not trapped: a zero-length or non-finite direction,
// a non-finite origin or distance, or an empty mask returns no hit.
// Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/engine/system.h"
#include "platform/physics/physics_types.h"

namespace tq {

class Collider;

class PhysicsWorld : public System {
  public:
    // The engine's world: created, provided and added as a system (order 300)
    // on first use.
    static PhysicsWorld& of(Engine& engine);
    static constexpr int kSystemOrder = systemOrder::kPhysics;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Whether queries given TriggerHits::Default hit triggers (default true).
    bool queriesHitTriggers() const { return queriesHitTriggers_; }
    void setQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

    // --- queries. `direction` is normalised here; maxDistance in metres,
    // clamped to kMaxQueryDistance; `mask` selects the layers hit.

    // The closest hit of the ray, if any.
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
                 float maxDistance = kMaxQueryDistance, LayerMask mask = kAllLayers,
                 TriggerHits triggers = TriggerHits::Default) const;
    // Every collider the ray touches, one hit each, in the order the world
    // finds them: not sorted by distance. Replaces the contents of `hits`
    // (its storage is reused) and returns their number.
    std::size_t raycastAll(const Vec3& origin, const Vec3& direction, std::vector<RaycastHit>& hits,
                           float maxDistance = kMaxQueryDistance, LayerMask mask = kAllLayers,
                           TriggerHits triggers = TriggerHits::Default) const;
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction,
                                       float maxDistance = kMaxQueryDistance,
                                       LayerMask mask = kAllLayers,
                                       TriggerHits triggers = TriggerHits::Default) const;
    // True when something lies on the segment from `from` to `to` (world,
    // metres); the closest such hit goes to `hit` when given.
    bool linecast(const Vec3& from, const Vec3& to, LayerMask mask = kAllLayers,
                  TriggerHits triggers = TriggerHits::Default, RaycastHit* hit = nullptr) const;
    // The first collider a sphere of `radius` metres [Limit: > 0] meets when
    // swept from `origin`; hit.distance is how far its centre travelled.
    // Colliders the sphere already overlaps at `origin` are not reported.
    bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit,
                    float maxDistance = kMaxQueryDistance, LayerMask mask = kAllLayers,
                    TriggerHits triggers = TriggerHits::Default) const;

    // --- collision switching: the character mover passes through a collider
    // whose collision with its body is switched off. Undone when either
    // collider is destroyed.
    void ignoreCollision(const Collider& a, const Collider& b, bool ignore = true);
    bool collisionIgnored(const Collider& a, const Collider& b) const;

    // Re-poses every collider from its transform now.
    void syncTransforms();
    // Colliders currently in the world.
    std::size_t colliderCount() const;
    // Distinct box, sphere and capsule shapes in use: colliders of one kind
    // and size (after scale) share one.
    std::size_t sharedShapeCount() const;

    // --- frame: re-pose moving colliders, then report triggers.
    void simulate(Engine& engine) override;
    void sceneLoaded(Engine& engine) override;

  private:
    friend class Collider;
    friend class CharacterMover;
    struct Impl;

    void add(Collider& c);
    void remove(Collider& c);
    void rebuild(Collider& c);
    void forget(const Collider& c);
    void sync(Collider& c);
    // The collider's trigger or static flag changed.
    void reclassify(Collider& c);
    void reportTriggers();

    // For the character mover: sweeps its capsule body, skipping the body
    // itself, triggers and colliders ignored with it.
    struct Sweep {
        bool hit = false;
        float fraction = 1.f;  // of the motion travelled before contact
        Vec3 normal{0.f};
        Vec3 point{0.f};
    };
    Sweep sweepBody(const Collider& body, const Vec3& bodyPosition, const Vec3& motion,
                    LayerMask mask) const;
    // A ray that skips the body, triggers and colliders ignored with it.
    Sweep rayBody(const Collider& body, const Vec3& from, const Vec3& to, LayerMask mask) const;
    // Pushes the body at `bodyPosition` out of what it overlaps; returns the
    // push (metres).
    Vec3 depenetrate(const Collider& body, const Vec3& bodyPosition, LayerMask mask) const;

    Engine& engine_;
    std::unique_ptr<Impl> impl_;
    bool queriesHitTriggers_ = true;
};

}  // namespace tq
