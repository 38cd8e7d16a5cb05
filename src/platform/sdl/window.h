#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context.

#include <string>

struct SDL_Window;

namespace tq::sdl {

class Window {
  public:
    struct Settings {
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        bool hidden = false;  // offscreen rendering (tests, screenshots)
        bool gles = false;    // OpenGL ES 3.0, as on a phone, instead of 3.3 core
    };
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with `error()` saying why (no display, no GL 3.3).
    bool open(const std::string& title, const Settings& settings);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    void swap();
    // Size of the drawable in pixels.
    int width() const;
    int height() const;
    const std::string& error() const { return error_; }
    SDL_Window* handle() const { return window_; }

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

}  // namespace tq::sdl
