#pragma once
// The player's body: a capsule on the character mover that walks, sprints,
// crouches, goes prone, jumps, leans left and right around cover, swims in
// water zones, and falls. Movement follows the look controller's yaw; the
// body object turns with it, so its right axis is the view's.
//
// Reads the InputMapper on the same object every frame. kill() drops the view
// to the ground and stops all input until revive().

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/physics_types.h"

namespace tq {

class CapsuleCollider;
class CharacterMover;
class Collider;
class GameObject;
class InputMapper;
class LookController;
class SphereCollider;
class Transform;
class WaterZone;

class PlayerMotor : public Component {
public:
    enum class Stance { Standing, Crouched, Prone };

    // --- scene references (the builder sets them; the body ones default to
    // the components on this object at creation)
    Ref<CapsuleCollider> bodyCollider;     // the body; its height sets the eye point
    Ref<CharacterMover> mover;
    Ref<InputMapper> inputMapper;
    Ref<LookController> lookController;    // movement follows its yaw
    Ref<GameObject> leanPivot;             // child at the eye, moved sideways by lean
    Ref<SphereCollider> leanCollider;      // the head on the lean pivot
    Ref<GameObject> mainObj;               // the body's usual parent (none at the root)

    // --- speeds, metres per second
    float walkSpeed = 4.f;
    float sprintSpeed = 7.f;
    float crouchSpeed = 2.f;
    float proneSpeed = 1.f;
    float swimSpeed = 2.5f;
    float backwardScale = 0.7f;        // walking backwards is slower
    float groundAcceleration = 30.f;   // metres per second squared
    float airAcceleration = 4.f;       // steering while airborne

    // --- stance heights, metres (capsule height; the eye sits eyeFraction up it)
    float standingHeight = 1.8f;
    float crouchingHeight = 1.2f;
    float proneHeight = 0.7f;
    float deadHeight = 0.7f;
    float eyeFraction = 0.9f;
    float deadEyeHeight = 0.25f;       // the view on the ground after death
    float stanceSpeed = 4.f;           // metres of capsule height per second
    float camDampTime = 0.08f;         // eye-height smoothing the camera uses, seconds

    // --- lean
    float leanDistance = 0.45f;        // sideways eye offset at full lean, metres
    float leanSpeed = 4.f;             // full lean per second
    LayerMask leanBlockMask = kAllLayers;  // what stops the head leaning into it

    // --- swimming: deeper than this (water surface above the feet) swims
    float swimDepth = 1.2f;            // metres
    float floatDepth = 1.35f;          // feet this far below the surface when afloat

    // --- outputs (read by the camera, the vitals and the animals' perception)
    float midPos = 1.62f;              // eye height above the body's position, metres
    float leanPos = 0.f;               // sideways eye offset, metres, + right
    float leanAmount = 0.f;            // [-1, 1], + leans right
    float inputX = 0.f;                // sideways move input this frame, [-1, 1]
    float inputY = 0.f;                // forward move input this frame, [-1, 1]
    bool isSprinting = false;
    bool isCrouched = false;
    bool isProne = false;
    bool moving = false;               // walking on the ground at more than a crawl
    bool jumping = false;              // from a jump's take-off until touch-down
    bool grounded = false;
    bool swimming = false;
    float fallingDistance = 0.f;       // metres dropped since the highest point of this airborne spell
    float lastLandingFall = 0.f;       // metres dropped before the last touch-down
    double lastLandingTime = -1000.0;  // game time of the last touch-down after a fall or jump
    double lastDropTime = -1000.0;     // game time the player last dropped a carried object
    double lastMoveScriptedTime = -1000.0;  // game time of the last teleport()
    Vec3 velocity{0.f};                // world, metres per second (horizontal motion and vertical speed)

    // Death: the body sinks to the ground, input stops and movement ends;
    // gravity still acts. revive() stands the player up with input back.
    void kill();
    void revive();
    bool dead() const { return dead_; }

    Stance stance() const { return stance_; }
    // Moves the body at once (spawning, scripted moves) and turns the view.
    void teleport(const Vec3& position, float yawDegrees);
    // Records that something the player carried was put down (heard by animals).
    void noteDrop();
    // World point of the eye this frame (position + up * midPos + right * leanPos).
    Vec3 eyePosition() const;

    // Water zones report the body entering and leaving them.
    void enterWater(WaterZone& zone);
    void leaveWater(WaterZone& zone);
    WaterZone* water() const { return water_; }
    // The lean pivot's transform (the head while leaning), or null.
    Transform* leanPivotTransform() const;

protected:
    void onCreate() override;
    void update() override;

private:
    void readInput();
    void updateStance(float dt);
    void updateLean(float dt);
    void moveOnGround(float dt);
    void swim(float dt);
    void trackFall();
    bool roomToStand(float height) const;
    float targetHeight() const;

    Stance stance_ = Stance::Standing;
    bool dead_ = false;
    bool wasGrounded_ = true;
    float fallTop_ = 0.f;             // highest body y of this airborne spell
    Vec3 planarVelocity_{0.f};
    Ref<WaterZone> water_;
    bool jumpWanted_ = false;
    bool crouchWanted_ = false;
    bool proneWanted_ = false;
    bool sprintWanted_ = false;
    float leanInput_ = 0.f;
    mutable std::vector<RaycastHit> hits_;  // reused by the lean and headroom tests
};

}  // namespace tq
