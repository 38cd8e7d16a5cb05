/*
 * Owns an SDL window together with its OpenGL context. open() starts SDL's video subsystem, sets
 * the context attributes, then creates the window and the context; a failure at any of these
 * undoes the earlier steps and leaves the reason in error_. close() tears down in reverse order
 * and is shared by the destructor and the failed-context path.
 */
#include "platform/sdl/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>

namespace tq::sdl {

namespace {
// Under the leak checker the GL driver's own lifetime allocations must be
// recognisable, which needs the driver still mapped when the process ends.
void pinGlDriverForLeakReports() {
#if defined(__SANITIZE_ADDRESS__)
    // RTLD_NODELETE keeps a library mapped even after the driver loader closes it. Results are
    // ignored, so a library absent on this machine is simply passed over.
    for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                            "/usr/lib/x86_64-linux-gnu/libgallium-dri.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
#endif
}
}  // namespace

Window::~Window() { close(); }

bool Window::open(const std::string& title, const Settings& s) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("cannot start video: ") + SDL_GetError();
        return false;
    }
    pinGlDriverForLeakReports();
    // SDL reads these attributes while creating the window and context, so they must be set before
    // both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, s.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        s.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    // A hidden window is neither resizable nor fullscreen, so its size stays as requested.
    flags |= s.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
    if (s.fullscreen && !s.hidden) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               s.width, s.height, flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        // close() stops video only when a window exists, so this path has to do it itself.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        // The message is taken before close(), whose SDL calls could replace it.
        error_ = s.gles ? std::string("cannot create an OpenGL ES 3.0 context (asked for by "
                                      "--gles; run without it for OpenGL 3.3): ") +
                              SDL_GetError()
                        : std::string("cannot create an OpenGL 3.3 core context: ") +
                              SDL_GetError();
        close();
        return false;
    }
    // Swaps wait for the display's refresh only when the window is visible; offscreen rendering
    // runs unthrottled.
    SDL_GL_SetSwapInterval(s.hidden ? 0 : 1);
    return true;
}

// The context goes before its window. Nulling both pointers makes a repeated call do nothing, so
// the video subsystem is not quit twice.
void Window::close() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    context_ = nullptr;
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    window_ = nullptr;
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// 0 without a window. On a high-density screen this can exceed the width asked for in Settings.
int Window::width() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

}  // namespace tq::sdl
