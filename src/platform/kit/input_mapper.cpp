/*
 * Turns device input into one set of action fields per frame. Each action has a list of control
 * names, and update asks held or pressed whether one of them is active; held stays true while a
 * control is down, pressed reports only it going down. With input disabled, the fields are reset
 * instead.
 */
#include "platform/kit/input_mapper.h"

#include <initializer_list>
#include <string>

#include "platform/engine/input.h"

namespace tq {

namespace {

// Each action answers to a key, a mouse or gamepad button, and the touch
// control of the same name.
struct Binding {
    std::initializer_list<const char*> names;
};

const Binding kFire{{"Mouse Left", "Pad RT", "Fire"}};
const Binding kAim{{"Mouse Right", "Pad LT", "Aim"}};
const Binding kReload{{"R", "Pad X", "Reload"}};
const Binding kJump{{"Space", "Pad A", "Jump"}};
const Binding kCrouch{{"C", "Left Ctrl", "Pad B", "Crouch"}};
const Binding kProne{{"Z", "Prone"}};
const Binding kSprint{{"Left Shift", "Pad LS", "Sprint"}};
const Binding kLeanLeft{{"Q", "LeanLeft"}};
const Binding kLeanRight{{"E", "LeanRight"}};
const Binding kUse{{"F", "Pad Y", "Use"}};
const Binding kGrenade{{"G", "Grenade"}};
const Binding kMelee{{"V", "Melee"}};
const Binding kCameraToggle{{"Tab", "Pad RS", "CameraToggle"}};
const Binding kNextWeapon{{"Pad RB", "NextWeapon"}};
const Binding kPreviousWeapon{{"Pad LB", "PreviousWeapon"}};
const Binding kZoomStep{{"Mouse Middle", "X", "Pad Up", "Zoom"}};
const Binding kHoldBreath{{"Left Alt", "Pad Down", "HoldBreath"}};

// One active name is enough, so keyboard, gamepad and touch work side by side.
bool held(const Input& in, const Binding& b) {
    for (const char* n : b.names)
        if (in.button(n)) return true;
    return false;
}

bool pressed(const Input& in, const Binding& b) {
    for (const char* n : b.names)
        if (in.buttonDown(n)) return true;
    return false;
}

}  // namespace

void InputMapper::clearActions() {
    moveX = moveY = lookX = lookY = zoomDelta = 0.f;
    fireHeld = firePressed = aimHeld = reloadPressed = jumpPressed = crouchPressed = false;
    pronePressed = sprintHeld = leanLeftHeld = leanRightHeld = usePressed = grenadeHeld = false;
    meleePressed = cameraToggleHeld = cameraTogglePressed = false;
    nextWeaponPressed = previousWeaponPressed = zoomStepPressed = holdBreathHeld = false;
    // Idle is -1 because 0 is a real choice, the first weapon.
    selectWeapon = -1;
}

void InputMapper::update() {
    const Input& in = input();
    // Clearing on every disabled frame keeps a button held at the moment of disabling from staying
    // active.
    if (!inputEnabled) {
        clearActions();
        return;
    }
    moveX = in.axis(axes::kHorizontal);
    moveY = in.axis(axes::kVertical);
    lookX = in.axis(axes::kMouseX);
    lookY = in.axis(axes::kMouseY);
    fireHeld = held(in, kFire);
    firePressed = pressed(in, kFire);
    aimHeld = held(in, kAim);
    reloadPressed = pressed(in, kReload);
    jumpPressed = pressed(in, kJump);
    crouchPressed = pressed(in, kCrouch);
    pronePressed = pressed(in, kProne);
    sprintHeld = held(in, kSprint);
    leanLeftHeld = held(in, kLeanLeft);
    leanRightHeld = held(in, kLeanRight);
    usePressed = pressed(in, kUse);
    grenadeHeld = held(in, kGrenade);
    meleePressed = pressed(in, kMelee);
    // Must be read before nextWeaponPressed below, which tests it; otherwise the wheel would go by
    // last frame's state.
    cameraToggleHeld = held(in, kCameraToggle);
    cameraTogglePressed = pressed(in, kCameraToggle);
    // While the camera toggle is held the wheel zooms the third-person view
    // instead of changing weapons.
    nextWeaponPressed = pressed(in, kNextWeapon) ||
                        (in.axis(axes::kMouseScrollWheel) < 0.f && !cameraToggleHeld);
    previousWeaponPressed = pressed(in, kPreviousWeapon);
    zoomStepPressed = pressed(in, kZoomStep);
    holdBreathHeld = held(in, kHoldBreath);
    selectWeapon = -1;
    // Key 1 gives 0 and key 9 gives 8. If two number keys go down in the same frame, the higher
    // one wins.
    for (int i = 0; i < 9; ++i)
        if (in.buttonDown(std::to_string(i + 1))) selectWeapon = i;
    // Filled whether or not the camera toggle is held.
    zoomDelta = in.axis(axes::kMouseScrollWheel);
}

}  // namespace tq
