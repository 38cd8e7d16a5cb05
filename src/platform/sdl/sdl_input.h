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

#include <SDL.h>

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
    SDL_GameController* pad_ = nullptr;
    bool left_ = false, right_ = false, up_ = false, down_ = false;
};

}  // namespace tq::sdl
