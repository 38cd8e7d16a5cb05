/*
 * Turns SDL events into Input buttons, axes and touches. start() opens a controller, handle()
 * takes events one at a time, and frame() polls the sticks and triggers, whose state lasts between
 * events. Keyboard and left stick write the same two axes under separate source names, so neither
 * overwrites the other. The held flags and the finger map carry state from one event to the next,
 * and losing focus resets them together with Input.
 */
#include "platform/sdl/sdl_input.h"

#include <cmath>
#include <string>

#include "platform/engine/input.h"

namespace tq::sdl {

namespace {

// A window point in the drawable's pixels, where the widgets lay out: the two
// differ on a high-density screen (a browser at a device pixel ratio of 2).
Vec2 drawablePoint(Uint32 windowId, int x, int y) {
    // An unknown window or a zero size leaves the scale at 1, which also avoids dividing by zero.
    // With a window 800 wide and a drawable 1600 wide, x = 100 becomes 200.
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (w) {
        SDL_GetWindowSize(w, &ww, &wh);
        SDL_GL_GetDrawableSize(w, &dw, &dh);
    }
    const float sx = ww > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.f;
    const float sy = wh > 0 && dh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
}

// Null for a button without a name here, which makes handle() skip it. The triggers are absent
// because SDL reports them as axes; frame() turns those into buttons.
const char* padButtonName(int b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return "Pad A";
        case SDL_CONTROLLER_BUTTON_B:
            return "Pad B";
        case SDL_CONTROLLER_BUTTON_X:
            return "Pad X";
        case SDL_CONTROLLER_BUTTON_Y:
            return "Pad Y";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return "Pad LB";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return "Pad RB";
        case SDL_CONTROLLER_BUTTON_START:
            return "Pad Start";
        case SDL_CONTROLLER_BUTTON_BACK:
            return "Pad Back";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return "Pad LS";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return "Pad RS";
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return "Pad Up";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return "Pad Down";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return "Pad Left";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return "Pad Right";
        default:
            return nullptr;
    }
}

// Null for extra buttons, such as the side ones: they press nothing, though handle() still updates
// the mouse position.
const char* mouseButtonName(int b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return "Mouse Left";
        case SDL_BUTTON_RIGHT:
            return "Mouse Right";
        case SDL_BUTTON_MIDDLE:
            return "Mouse Middle";
        default:
            return nullptr;
    }
}

// Stick value in [-1, 1] with a dead zone, so a resting stick reads 0.
float stick(SDL_GameController* pad, SDL_GameControllerAxis axis) {
    float v = static_cast<float>(SDL_GameControllerGetAxis(pad, axis)) / 32767.f;
    constexpr float kDead = 0.15f;
    if (std::fabs(v) < kDead) return 0.f;
    // Rescales what lies beyond the dead zone so the value grows from 0 instead of jumping to
    // 0.15. A reading of 16384 is about 0.5, which gives (0.5 - 0.15) / 0.85, about 0.41; copysign
    // puts the direction back.
    return std::copysign((std::fabs(v) - kDead) / (1.f - kDead), v);
}

// Mouse motion is in pixels; these scale both feeds to a comparable feel.
constexpr float kMousePixelsPerUnit = 10.f;
// Full deflection adds 1.5 units a frame, as much as 15 pixels of mouse motion.
constexpr float kStickLookUnitsPerFrame = 1.5f;

}  // namespace

InputBackend::~InputBackend() {
    if (pad_) SDL_GameControllerClose(pad_);
}

void InputBackend::start() {
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Stops at the first controller that opens; one that fails to open leaves pad_ null, so the
    // search goes on to the next.
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
        if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
}

// Opposite keys cancel: left and right held together give 1 - 1 = 0.
void InputBackend::updateKeyboardAxes(Input& input) {
    input.setAxis(axes::kHorizontal, (right_ ? 1.f : 0.f) - (left_ ? 1.f : 0.f), "keyboard");
    input.setAxis(axes::kVertical, (up_ ? 1.f : 0.f) - (down_ ? 1.f : 0.f), "keyboard");
}

bool InputBackend::handle(const SDL_Event& e, Input& input) {
    switch (e.type) {
        case SDL_QUIT:
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat sends more key-downs for a key already held; only the first may count as
            // a press.
            if (e.key.repeat) break;
            input.noteDevice(Input::Device::KeyboardMouse);
            bool down = e.type == SDL_KEYDOWN;
            std::string name = SDL_GetKeyName(e.key.keysym.sym);
            if (name.empty()) break;
            down ? input.press(name) : input.release(name);
            // The button name above follows the keyboard layout, while scancodes are physical
            // positions. Movement therefore stays on the same four keys where the layout puts
            // other letters on them.
            switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_A:
                case SDL_SCANCODE_LEFT:
                    left_ = down;
                    break;
                case SDL_SCANCODE_D:
                case SDL_SCANCODE_RIGHT:
                    right_ = down;
                    break;
                case SDL_SCANCODE_W:
                case SDL_SCANCODE_UP:
                    up_ = down;
                    break;
                case SDL_SCANCODE_S:
                case SDL_SCANCODE_DOWN:
                    down_ = down;
                    break;
                default:
                    break;
            }
            updateKeyboardAxes(input);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input.noteDevice(Input::Device::KeyboardMouse);
            const Vec2 at = drawablePoint(e.motion.windowID, e.motion.x, e.motion.y);
            // The mouse acts as a finger only while its left button is down; plain hovering moves
            // no touch.
            if (mouseFingerDown_) input.touchMove(Touch::kMouseFinger, at);
            // Relative motion drives the look: 10 pixels to the right add 1 unit. SDL's y grows
            // downwards, so it is negated to make moving up positive.
            input.addAxisDelta(axes::kMouseX,
                               static_cast<float>(e.motion.xrel) / kMousePixelsPerUnit);
            input.addAxisDelta(axes::kMouseY,
                               -static_cast<float>(e.motion.yrel) / kMousePixelsPerUnit);
            input.setMousePosition(at);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            input.noteDevice(Input::Device::KeyboardMouse);
            const Vec2 at = drawablePoint(e.button.windowID, e.button.x, e.button.y);
            if (e.button.button == SDL_BUTTON_LEFT) {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // The flag keeps downs and ups paired. After a focus loss has cleared it, the late
                // button-up sends no touchUp for a touch that Input has already dropped.
                if (down && !mouseFingerDown_) input.touchDown(Touch::kMouseFinger, at);
                if (!down && mouseFingerDown_) input.touchUp(Touch::kMouseFinger, at);
                mouseFingerDown_ = down;
            }
            if (const char* n = mouseButtonName(e.button.button))
                e.type == SDL_MOUSEBUTTONDOWN ? input.press(n) : input.release(n);
            input.setMousePosition(at);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handleFinger(e.tfinger, input);
            break;
        case SDL_MOUSEWHEEL:
            input.addAxisDelta(axes::kMouseScrollWheel, e.wheel.preciseY * 0.1f);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // Here `which` is a device index, as SDL_GameControllerOpen wants; in the removal
            // event below it is an instance id, hence the different comparison. A controller is
            // ignored while another is open.
            if (!pad_) pad_ = SDL_GameControllerOpen(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (pad_ &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
                // Nulling the pointer keeps the destructor from closing it again and lets the next
                // added controller take its place. The axes are zeroed because frame() stops
                // writing them once there is no pad.
                SDL_GameControllerClose(pad_);
                pad_ = nullptr;
                input.setAxis(axes::kHorizontal, 0.f, "gamepad");
                input.setAxis(axes::kVertical, 0.f, "gamepad");
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            input.noteDevice(Input::Device::Gamepad);
            if (const char* n = padButtonName(e.cbutton.button))
                e.type == SDL_CONTROLLERBUTTONDOWN ? input.press(n) : input.release(n);
            break;
        case SDL_WINDOWEVENT:
            // Keys released while unfocused would otherwise stay held.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The local state must go along with Input's. A finger still on the screen is then
                // unknown, and its motion and lift are ignored until it goes down anew.
                input.clear();
                left_ = right_ = up_ = down_ = false;
                mouseFingerDown_ = false;
                fingers_.clear();
            }
            break;
        default:
            break;
    }
    return false;
}

void InputBackend::handleFinger(const SDL_TouchFingerEvent& f, Input& input) {
    if (f.touchId == SDL_MOUSE_TOUCHID)
        return;  // made up from the mouse, which is a finger already
    // Finger coordinates are fractions of the window.
    SDL_Window* w = SDL_GetWindowFromID(f.windowID);
    // Falls back to the focused window when the event names none. With neither, the size stays 0
    // and the point is (0, 0).
    if (!w) w = SDL_GetKeyboardFocus();
    int ww = 0, wh = 0;  // the widgets lay out in drawable pixels
    if (w) SDL_GL_GetDrawableSize(w, &ww, &wh);
    const Vec2 at{f.x * static_cast<float>(ww), f.y * static_cast<float>(wh)};
    // Finger ids are paired with their device, so equal ids from two touch devices stay apart.
    const auto key =
        std::make_pair(static_cast<std::int64_t>(f.touchId), static_cast<std::int64_t>(f.fingerId));
    auto it = fingers_.find(key);
    if (f.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return;
        int id = 0;  // the smallest id not in use
        // Tries 0, 1, 2 and so on against the ids in the map: with 0 and 2 taken, the new finger
        // gets 1. The break leaves before the loop's increment, so id is still the free one.
        for (bool taken = true; taken; ++id) {
            taken = false;
            for (const auto& [k, v] : fingers_) taken = taken || v == id;
            if (!taken) break;
        }
        fingers_[key] = id;
        input.touchDown(id, at);
    } else if (it != fingers_.end()) {
        if (f.type == SDL_FINGERMOTION) {
            input.touchMove(it->second, at);
        } else {
            // The id is read through the iterator, so the touch must end before the entry is
            // erased.
            input.touchUp(it->second, at);
            fingers_.erase(it);
        }
    }
}

// Call once per frame: the look deltas are added on each call, so a second one would turn the view
// twice. SDL's stick y is positive downwards, hence the minus signs.
void InputBackend::frame(Input& input) {
    if (!pad_) return;
    input.setAxis(axes::kHorizontal, stick(pad_, SDL_CONTROLLER_AXIS_LEFTX), "gamepad");
    input.setAxis(axes::kVertical, -stick(pad_, SDL_CONTROLLER_AXIS_LEFTY), "gamepad");
    input.addAxisDelta(axes::kMouseX,
                       stick(pad_, SDL_CONTROLLER_AXIS_RIGHTX) * kStickLookUnitsPerFrame);
    input.addAxisDelta(axes::kMouseY,
                       -stick(pad_, SDL_CONTROLLER_AXIS_RIGHTY) * kStickLookUnitsPerFrame);
    for (auto [axis, name] : {std::pair{SDL_CONTROLLER_AXIS_TRIGGERLEFT, "Pad LT"},
                              std::pair{SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "Pad RT"}}) {
        // A trigger runs from 0 to 32767, so this is half travel. Comparing with Input's own state
        // sends a press or release only on a change, not on each frame.
        bool held = SDL_GameControllerGetAxis(pad_, axis) > 16384;
        if (held != input.rawButton(name)) held ? input.press(name) : input.release(name);
    }
}

}  // namespace tq::sdl
