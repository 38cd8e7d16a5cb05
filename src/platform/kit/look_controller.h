#pragma once
// Mouse / stick / touch look on the look pivot (the main camera's parent):
// yaw and pitch with a pitch range, weapon recoil that kicks and recovers,
// and the state the player camera hands over when the view changes.
//
// In first person the controller turns its own object to the view; while
// the camera's third-person flag is set it only integrates yaw and pitch and
// leaves the pivot to the camera.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class InputMapper;

class LookController : public Component {
public:
    // --- scene values
    Ref<InputMapper> inputMapper;    // the player's input; none: no look
    float sensitivity = 2.f;         // degrees per mouse unit
    float sensitivityScale = 1.f;    // written by AimZoom while aiming (< 1 zoomed in)
    bool invertY = false;
    float pitchMin = -80.f;          // degrees, negative looks down
    float pitchMax = 80.f;           // degrees
    float recoilRecovery = 8.f;      // rate the recoil kicks settle back, per second
    float recoilFollow = 25.f;       // rate the view catches a kick, per second

    // --- view state (read and written by the player camera)
    float yaw = 0.f;                 // degrees about world up, + turns right; unwrapped
    float pitch = 0.f;               // degrees, + looks up; within [pitchMin, pitchMax]
    float horizontalDelta = 0.f;     // yaw turned by input this frame, degrees
    float verticalDelta = 0.f;       // pitch turned by input this frame, degrees
    float recoilX = 0.f;             // pending pitch kick, degrees (+ up)
    float recoilY = 0.f;             // pending yaw kick, degrees (+ right)
    float recoilPitch = 0.f;         // pitch the view shows on top of `pitch`, degrees
    float recoilYaw = 0.f;           // yaw the view shows on top of `yaw`, degrees
    // The scope's breath drift on top of the rest, degrees (written by AimZoom).
    float swayPitch = 0.f;
    float swayYaw = 0.f;
    // The three rotations the view is built from: base * yaw * pitch.
    Quat yawRotation{1.f, 0.f, 0.f, 0.f};
    Quat pitchRotation{1.f, 0.f, 0.f, 0.f};
    Quat baseRotation{1.f, 0.f, 0.f, 0.f};
    double playerMovedTime = 0.0;    // game time of the last scripted player move
    bool thirdPerson = false;        // the camera runs a third-person view
    bool idleOrbit = false;          // the third-person camera orbits on its own

    // Adds a weapon's kick (degrees; + pitch up, + yaw right).
    void addRecoil(float pitchKick, float yawKick);
    // Turns the view at once (scripted moves, spawning); clears recoil.
    void setView(float yawDegrees, float pitchDegrees);
    // The rotation the view has this frame: base * yaw * (pitch + recoil).
    Quat viewRotation() const;
    // Unit forward of the view, world.
    Vec3 viewForward() const { return viewRotation() * math::kForward; }

protected:
    void update() override;

private:
    void recoverRecoil(float dt);
    void rebuildRotations();
};

}  // namespace tq
