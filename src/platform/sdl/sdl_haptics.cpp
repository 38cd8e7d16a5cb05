/*
 * Plays rumble through the first haptic device that supports it, or failing that through the first
 * game controller that opens, and keeps that one device until destruction.
 */
#include "platform/sdl/sdl_haptics.h"

#include <algorithm>

namespace tq::sdl {

std::shared_ptr<SdlHaptics> SdlHaptics::open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) return nullptr;
    auto h = std::make_shared<SdlHaptics>();
    for (int i = 0; i < SDL_NumHaptics() && !h->haptic_; ++i) {
        SDL_Haptic* d = SDL_HapticOpen(i);
        // A device that opens but cannot rumble is closed at once, and the search goes on.
        if (d && SDL_HapticRumbleSupported(d) == SDL_TRUE && SDL_HapticRumbleInit(d) == 0)
            h->haptic_ = d;
        else if (d)
            SDL_HapticClose(d);
    }
    for (int i = 0; i < SDL_NumJoysticks() && !h->haptic_ && !h->pad_; ++i)
        if (SDL_IsGameController(i)) h->pad_ = SDL_GameControllerOpen(i);
    if (!h->haptic_ && !h->pad_) return nullptr;
    return h;
}

SdlHaptics::~SdlHaptics() {
    if (haptic_) SDL_HapticClose(haptic_);
    if (pad_) SDL_GameControllerClose(pad_);
}

void SdlHaptics::rumble(float strength, float seconds) {
    const float s = std::clamp(strength, 0.f, 1.f);
    // Between 10 and 2000 milliseconds, so a zero or negative time still gives a short pulse.
    const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.01f, 2.f) * 1000.f);
    if (haptic_) {
        SDL_HapticRumblePlay(haptic_, s, ms);
    } else if (pad_) {
        const auto m = static_cast<Uint16>(s * 65535.f);
        SDL_GameControllerRumble(pad_, m, m, ms);
    }
}

}  // namespace tq::sdl
