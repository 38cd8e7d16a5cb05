/*
 * Loads and saves the player's options as whole numbers in the store, and maps quality levels to
 * renderer figures. Loading passes each value through readClamped, which gathers corrections into
 * one string, so a single log line covers them all. Saving writes the same keys in the same units,
 * so the two functions must change together.
 */
#include "frontend/game_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/store.h"

namespace tq {

namespace {

struct IntRange {
    std::string_view key;
    std::int32_t low, high, fallback;
};

// Reads `r.key` clamped to [low, high]; an out-of-range value is noted.
std::int32_t readClamped(const ProgressStore& s, const IntRange& r, std::string& bad) {
    const std::int32_t v = s.getInt(r.key, r.fallback);
    const std::int32_t c = std::clamp(v, r.low, r.high);
    if (c != v)
        bad += (bad.empty() ? "" : ", ") + std::string(r.key) + " " + std::to_string(v) + " -> " +
               std::to_string(c);
    return c;
}

// Rounded to the nearest, since a plain cast would lose a whole percent whenever the product falls
// just below it.
std::int32_t percent(float v) { return static_cast<std::int32_t>(std::lround(v * 100.f)); }

}  // namespace

GameSettings GameSettings::load(const ProgressStore& s, Log& log) {
    GameSettings g;
    std::string bad;
    g.lookTouch = static_cast<float>(readClamped(s, {kLookTouchKey, 25, 300, 100}, bad)) / 100.f;
    g.lookMouse = static_cast<float>(readClamped(s, {kLookMouseKey, 25, 300, 100}, bad)) / 100.f;
    g.invertLook = readClamped(s, {kInvertLookKey, 0, 1, 0}, bad) == 1;
    g.fov = static_cast<float>(readClamped(s, {kFovKey, 50, 90, 65}, bad));
    // Between the two caps, the nearer.
    const std::int32_t cap = readClamped(s, {kFrameCapKey, 30, 60, 60}, bad);
    // A tie goes up: 44 becomes 30, while 45 becomes 60.
    g.frameCap = cap < 45 ? 30 : 60;
    // A value such as 50 passes the clamp unnoted yet still changes to 60, so it is noted here.
    if (cap != 30 && cap != 60 && bad.find(kFrameCapKey) == std::string::npos)
        bad += (bad.empty() ? "" : ", ") + std::string(kFrameCapKey) + " " + std::to_string(cap) +
               " -> " + std::to_string(g.frameCap);
    // The clamp to 0 to 3 guarantees that the cast lands on a named level.
    g.quality = static_cast<Quality>(readClamped(s, {kQualityKey, 0, 3, 0}, bad));
    g.masterGain = static_cast<float>(readClamped(s, {kMasterGainKey, 0, 100, 100}, bad)) / 100.f;
    g.musicGain = static_cast<float>(readClamped(s, {kMusicGainKey, 0, 100, 100}, bad)) / 100.f;
    g.vibration = readClamped(s, {kVibrationKey, 0, 1, 1}, bad) == 1;
    g.killCamera = readClamped(s, {kKillCameraKey, 0, 1, 1}, bad) == 1;
    if (!bad.empty()) log.info("settings out of range, brought back: " + bad);
    return g;
}

void GameSettings::save(ProgressStore& s) const {
    s.setInt(kLookTouchKey, percent(lookTouch));
    s.setInt(kLookMouseKey, percent(lookMouse));
    s.setInt(kInvertLookKey, invertLook ? 1 : 0);
    s.setInt(kFovKey, static_cast<std::int32_t>(std::lround(fov)));
    s.setInt(kFrameCapKey, frameCap);
    s.setInt(kQualityKey, static_cast<std::int32_t>(quality));
    s.setInt(kMasterGainKey, percent(masterGain));
    s.setInt(kMusicGainKey, percent(musicGain));
    s.setInt(kVibrationKey, vibration ? 1 : 0);
    s.setInt(kKillCameraKey, killCamera ? 1 : 0);
}

GameSettings& GameSettings::current() {
    // Starts with the defaults on first use; load returns a separate value, so it takes effect
    // here only once assigned.
    static GameSettings settings;
    return settings;
}

QualityLevel qualityLevel(GameSettings::Quality q) {
    switch (q) {
        case GameSettings::Quality::Low:
            return {512, 256, 110.f};
        case GameSettings::Quality::Medium:
            return {1024, 512, 170.f};
        case GameSettings::Quality::High:
        case GameSettings::Quality::Auto:
            break;
    }
    // Auto shares High's figures until a concrete level is chosen.
    return {2048, 1024, 240.f};
}

GameSettings::Quality qualityForFrameTime(double meanSeconds) {
    // Headroom for a hunt busier than its first seconds.
    if (meanSeconds > 1.0 / 40.0) return GameSettings::Quality::Low;
    // A mean of 0.030 s exceeds 1/40 and gives Low, 0.020 s exceeds only 1/75 and gives Medium,
    // and 0.010 s gives High.
    if (meanSeconds > 1.0 / 75.0) return GameSettings::Quality::Medium;
    return GameSettings::Quality::High;
}

}  // namespace tq
