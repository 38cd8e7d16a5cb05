#pragma once
// Vibration over SDL: a haptic device's rumble where SDL finds one, else the
// first game controller's rumble motors.

#include <SDL.h>

#include <memory>

#include "platform/device/haptics.h"

namespace tq::sdl {

class SdlHaptics : public device::Haptics {
  public:
    // Null when SDL has nothing that rumbles.
    static std::shared_ptr<SdlHaptics> open();
    ~SdlHaptics() override;
    void rumble(float strength, float seconds) override;

  private:
    SDL_Haptic* haptic_ = nullptr;
    SDL_GameController* pad_ = nullptr;
};

}  // namespace tq::sdl
