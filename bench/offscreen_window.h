#pragma once
// The one hidden window a rendering benchmark draws into, opened on first use
// with the offscreen video driver, so the programs run headless.

#include <SDL.h>

#include <cstdio>

#include "platform/sdl/window.h"

namespace tq::bench {

// `program` names the benchmark in the window title and in the line printed
// when the window cannot be opened (callers then see it closed).
inline sdl::Window& offscreenWindow(const char* program, int width = 0, int height = 0) {
    static sdl::Window w;
    if (!w.isOpen()) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        sdl::Window::Settings s;
        if (width > 0) s.width = width;
        if (height > 0) s.height = height;
        s.hidden = true;
        if (!w.open(program, s)) std::fprintf(stderr, "%s: %s\n", program, w.error().c_str());
    }
    return w;
}

}  // namespace tq::bench
