#pragma once
// Feeds SDL keyboard, mouse and gamepad events into the engine's Input.
//
// Buttons: keys by SDL key name ("W", "Space", "Left Shift", "Escape"),
// "Mouse Left", "Mouse Right", "Mouse Middle", gamepad buttons as
// "Pad A", "Pad B", "Pad X", "Pad Y", "Pad LB", "Pad RB", "Pad Start",
// "Pad Back", "Pad LS", "Pad RS", "Pad Up"/"Down"/"Left"/"Right", and the
// triggers "Pad LT", "Pad RT" past half travel.
// Axes: "Horizontal"/"Vertical" from WASD, the arrows and the left stick;
// "Mouse X"/"Mouse Y" from mouse motion and the right stick;
// "Mouse Scroll Wheel" from the wheel.
// Touches: each finger on the screen, in window pixels; the left mouse
// button acts as the finger Touch::kMouseFinger, so on-screen controls work
// with a mouse on the desktop. Mouse events SDL makes up from fingers are
// skipped, so a finger never counts twice.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>

namespace tq {
class Input;
}

namespace tq::sdl {

class InputBackend {
  public:
    ~InputBackend();
    // Opens the game controllers present; more are picked up as they appear.
    void start();
    // Handles one event; returns true when it asked the game to quit.
    bool handle(const SDL_Event& event, Input& input);
    // Per-frame feeds that are states rather than events (the sticks).
    void frame(Input& input);

  private:
    void updateKeyboardAxes(Input& input);
    void handleFinger(const SDL_TouchFingerEvent& f, Input& input);
    SDL_GameController* pad_ = nullptr;
    // SDL's (device, finger) ids to small Touch ids, reused once lifted.
    std::map<std::pair<std::int64_t, std::int64_t>, int> fingers_;
    bool mouseFingerDown_ = false;
    bool left_ = false, right_ = false, up_ = false, down_ = false;
};

}  // namespace tq::sdl
