#pragma once
// The command line of `timberline`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tq::app {

// Largest window or screenshot side [pixels]: a bigger frame costs
// gigabytes and minutes for nothing a screen can show.
inline constexpr int kMaxWindowSide = 8192;

// Shortest fixed frame time [s]: 10,000 frames a second of game time. A
// shorter one makes a `wait` of seconds last for ever.
inline constexpr double kMinFrameTime = 1e-4;

// Window pixels kept clear of the HUD on each side (a phone's notch).
struct SafeArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const SafeArea&) const = default;
};

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool fullscreen = false;
#ifdef TQ_GLES_DEFAULT
    bool gles = true;  // phone builds render through OpenGL ES 3.0
#else
    bool gles = false;  // OpenGL ES 3.0 instead of desktop OpenGL 3.3
#endif
    bool stats = false;  // print the renderer's counts once a second
    std::optional<double> dt;  // fixed frame time in real seconds
    std::uint64_t seed = 0x5eed;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::uint64_t> frames;
    // Frames stepped back to back once the script is done (or at the start),
    // their time printed: the same work timed on every platform.
    std::optional<std::uint64_t> timeFrames;
    std::optional<std::string> scene;                 // name, or build index in digits
    std::optional<int> level;  // current level index (0..15) for a hunt started with --scene
    bool autoplay = false;     // the bot plays the missions
    std::optional<std::filesystem::path> screenshot;  // PNG of the last frame
    std::optional<std::filesystem::path> script;      // automation script to run
    int windowWidth = 1280;
    int windowHeight = 720;
    SafeArea safeArea;
    std::optional<float> dpi;  // pixels per inch; unset: the display's, else 160
    // Backend settings, `--set KEY=VALUE`, in the order given.
    std::vector<std::pair<std::string, std::string>> settings;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the line was good
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace tq::app
