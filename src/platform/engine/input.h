#pragma once
// Named axes and buttons. Device backends (SDL keyboard, mouse, gamepad, the
// touch kit) and tests feed it; game code reads it. A button press that comes
// and goes between two frames still shows as pressed for one frame and
// released the next.

#include <string>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"

namespace tq {

// A finger on the screen. On the desktop the left mouse button acts as the
// finger kMouseFinger, so touch controls work with a mouse.
struct Touch {
    enum class Phase { Began, Moved, Stationary, Ended };
    static constexpr int kMouseFinger = -1;
    int id = 0;
    Vec2 position{0.f};  // window pixels, y down
    Vec2 delta{0.f};     // movement since the last frame, pixels
    Phase phase = Phase::Began;
};

// Axis names the game reads.
namespace axes {
inline constexpr const char* kHorizontal = "Horizontal";
inline constexpr const char* kVertical = "Vertical";
inline constexpr const char* kMouseX = "Mouse X";
inline constexpr const char* kMouseY = "Mouse Y";
inline constexpr const char* kMouseScrollWheel = "Mouse Scroll Wheel";
}  // namespace axes

class Input {
  public:
    // What the player touched last: the touch controls show for fingers and
    // hide for the keyboard, the mouse and a gamepad.
    enum class Device { None, Touch, KeyboardMouse, Gamepad };

    // --- reading (game code)
    // Sum of every source that feeds the axis, clamped to [-1, 1] for
    // movement axes; mouse axes are this frame's motion and unclamped.
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;              // held
    bool buttonDown(std::string_view name) const;          // went down this frame
    bool buttonUp(std::string_view name) const;            // went up this frame
    Vec2 mousePosition() const { return mousePosition_; }  // window pixels, y down
    // Fingers down this frame, and those lifted since the last one (phase
    // Ended, listed for one frame). A finger that touches and lifts between
    // two frames shows Began in one and Ended in the next.
    const std::vector<Touch>& touches() const { return touches_; }

    // --- feeding (backends, tests). `source` separates feeders of one axis
    // (keyboard and touch stick, say) so that one releasing does not cancel
    // the other.
    void setAxis(std::string_view name, float value, std::string_view source = "script");
    // Forgets a feeder on every axis (its component is gone).
    void removeAxisSource(std::string_view source);
    // Feeders held over all axes (tests: nothing piles up across loads).
    std::size_t axisSourceCount() const;
    // Frame-relative axes (mouse motion, wheel) are cleared after every frame.
    void addAxisDelta(std::string_view name, float delta);
    void press(std::string_view name);
    void release(std::string_view name);
    void tap(std::string_view name) {
        press(name);
        release(name);
    }
    void setMousePosition(Vec2 p) { mousePosition_ = p; }
    // Finger events, window pixels; applied at the next beginFrame.
    // A finger's touch tells the device is a touch screen; the mouse's does not.
    void touchDown(int id, Vec2 p) {
        touchEvents_.push_back({id, p, TouchEvent::Down});
        if (id != Touch::kMouseFinger) lastDevice_ = Device::Touch;
    }
    void touchMove(int id, Vec2 p) { touchEvents_.push_back({id, p, TouchEvent::Move}); }
    void touchUp(int id, Vec2 p) { touchEvents_.push_back({id, p, TouchEvent::Up}); }
    // Drops every held button and axis (focus lost, scene handed to a script).
    void clear();
    // While blocked (a full-screen advert over the game), axes and buttons
    // read as idle to the game; fingers still reach the widgets, which the
    // advert's own modal canvas catches.
    void setBlocked(bool blocked) { blocked_ = blocked; }
    bool blocked() const { return blocked_; }
    // A mouse press a widget has taken (a button, a panel): until the left
    // button is let go, "Mouse Left" and the mouse's look motion read as idle
    // to the game, so the click on GOT IT fires nothing and turns nothing.
    // Called after beginFrame, the press's own frame shows no edge either.
    void claimMouse();
    bool mouseClaimed() const { return mouseClaimed_; }
    void noteDevice(Device d) {
        if (d != Device::None) lastDevice_ = d;
    }
    Device lastDevice() const { return lastDevice_; }
    // Held state whatever the block (device backends keeping in step).
    bool rawButton(std::string_view name) const;

    // --- frame loop
    // Applies queued presses and releases (one transition per button per
    // frame) and computes this frame's edges.
    void beginFrame();
    void endFrame();

  private:
    struct ButtonState {
        bool held = false;
        bool down = false;
        bool up = false;
        std::vector<bool> pending;  // queued transitions: true = press
    };
    struct TouchEvent {
        enum Kind { Down, Move, Up };
        int id;
        Vec2 position;
        Kind kind;
    };
    void applyTouchEvents();

    // Looked up by string_view without building a string: the player's
    // input is read every frame, by names too long for a string's own room.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class V>
    using ByName = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;
    ByName<ButtonState> buttons_;
    ByName<ByName<float>> axes_;
    ByName<float> deltas_;
    ByName<float> deltasNext_;
    Vec2 mousePosition_{0.f};
    std::vector<Touch> touches_;
    std::vector<TouchEvent> touchEvents_;
    bool blocked_ = false;
    bool mouseClaimed_ = false;
    Device lastDevice_ = Device::None;
};

}  // namespace tq
