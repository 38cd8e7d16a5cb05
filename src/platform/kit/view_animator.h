#pragma once
// Head bob on the look pivot: offsets and angles of the eye from the walk
// cycle, whose phase advances with the body's ground speed. The view and the
// weapon read the results; nothing is moved here.

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace tq {

class PlayerMotor;

class ViewAnimator : public Component {
public:
    Ref<PlayerMotor> motor;

    float strideLength = 1.6f;       // metres per full cycle (two steps)
    float bobHeight = 0.05f;         // vertical eye bob at walking speed, metres
    float bobWidth = 0.03f;          // sideways eye bob at walking speed, metres
    float bobPitch = 0.6f;           // degrees
    float bobYaw = 0.4f;             // degrees
    float bobRoll = 0.5f;            // degrees
    float sprintScale = 1.6f;        // amplitude while sprinting
    float swimScale = 0.5f;          // slow sway while swimming
    float settleSpeed = 6.f;         // how fast the bob fades in and out, per second

    // --- outputs
    float camPositionX = 0.f;        // sideways eye offset, metres
    float camPositionY = 0.f;        // vertical eye offset, metres
    Vec3 camAngles{0.f};             // x yaw, y pitch, z roll, degrees
    float weaponPositionX = 0.f;     // the weapon's share of the bob, metres
    float weaponPositionY = 0.f;
    float phase = 0.f;               // walk cycle, [0, 1)
    int footsteps = 0;               // steps taken (a step is half a cycle)

protected:
    void update() override;

private:
    float weight_ = 0.f;             // eased bob strength, 0 standing still
};

}  // namespace tq
