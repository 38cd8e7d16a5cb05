#pragma once
// The player's options beyond the menu's sound switch, each in a stored key
// of our own: look sensitivity for touch and for the mouse, inverted look,
// field of view, the frame-rate cap, graphics quality, master and music
// gain, vibration, the kill camera. Read once at start-up (a value out of
// range is brought to the nearest good one, with one log line), changed by
// the settings panel, which writes each change at once.

#include <cstdint>
#include <string_view>

namespace tq {

class Log;
class ProgressStore;

struct GameSettings {
    enum class Quality : std::int32_t { Auto = 0, Low = 1, Medium = 2, High = 3 };

    float lookTouch = 1.f;  // times the default sensitivity [0.25, 3]
    float lookMouse = 1.f;  // [0.25, 3]
    bool invertLook = false;
    float fov = 65.f;       // vertical degrees [50, 90]
    int frameCap = 60;      // 30 or 60 frames a second
    Quality quality = Quality::Auto;
    float masterGain = 1.f;  // [0, 1], on top of every source's own volume
    float musicGain = 1.f;   // [0, 1], on top of the music's own volume
    bool vibration = true;
    bool killCamera = true;

    // Keys, all ours but the kill camera's, which is the trophy room's.
    static constexpr std::string_view kLookTouchKey = "tq.lookTouch";    // percent
    static constexpr std::string_view kLookMouseKey = "tq.lookMouse";    // percent
    static constexpr std::string_view kInvertLookKey = "tq.invertLook";  // 0 or 1
    static constexpr std::string_view kFovKey = "tq.fov";                // degrees
    static constexpr std::string_view kFrameCapKey = "tq.frameCap";      // 30 or 60
    static constexpr std::string_view kQualityKey = "tq.quality";        // 0 auto .. 3 high
    static constexpr std::string_view kMasterGainKey = "tq.masterGain";  // percent
    static constexpr std::string_view kMusicGainKey = "tq.musicGain";    // percent
    static constexpr std::string_view kVibrationKey = "tq.vibration";    // 0 or 1
    static constexpr std::string_view kKillCameraKey = "trophy.killcam"; // 0 or 1

    // From the store; each value out of range is clamped and named in one
    // log line for the lot.
    static GameSettings load(const ProgressStore& store, Log& log);
    void save(ProgressStore& store) const;

    // The process's settings: loaded by the app at start-up, changed by the
    // settings panel, read by whatever applies them.
    static GameSettings& current();
};

// What a quality level means for the renderer.
struct QualityLevel {
    int shadowMapSize;     // texels a side
    int reflectionSize;    // texels of the planar reflection's longer side
    float drawDistance;    // metres: the far plane and the fog's end
};
QualityLevel qualityLevel(GameSettings::Quality q);
// The level the first frames' speed asks for: the mean real frame time of
// frames after the first few [seconds].
GameSettings::Quality qualityForFrameTime(double meanSeconds);

}  // namespace tq
