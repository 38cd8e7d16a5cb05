#pragma once
// The player's actions for this frame, gathered from keyboard and mouse,
// gamepad and the on-screen touch controls. Every kit component and the
// player camera read these fields instead of devices.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq {

class InputMapper : public Component {
public:
    // Movement, [-1, 1] each: x strafes right, y walks forward.
    float moveX = 0.f;
    float moveY = 0.f;
    // Look motion this frame (mouse units; the look controller scales them).
    float lookX = 0.f;
    float lookY = 0.f;

    bool fireHeld = false;
    bool firePressed = false;
    bool aimHeld = false;
    bool reloadPressed = false;
    bool jumpPressed = false;
    bool crouchPressed = false;
    bool pronePressed = false;
    bool sprintHeld = false;
    bool leanLeftHeld = false;
    bool leanRightHeld = false;
    bool usePressed = false;
    bool grenadeHeld = false;
    bool meleePressed = false;
    bool cameraToggleHeld = false;
    bool cameraTogglePressed = false;
    bool nextWeaponPressed = false;
    bool previousWeaponPressed = false;
    bool zoomStepPressed = false;  // the scope's next zoom step
    bool holdBreathHeld = false;   // holding the breath while scoped
    // 0..8 when a weapon's number key went down this frame, else -1.
    int selectWeapon = -1;
    // Zoom of the third-person view ("Mouse Scroll Wheel").
    float zoomDelta = 0.f;

    // While false every field reads as idle (the player is dead, a panel has
    // the input).
    bool inputEnabled = true;

protected:
    void update() override;

private:
    // Every action released; the enabled flag stays.
    void clearActions();
};

}  // namespace tq
