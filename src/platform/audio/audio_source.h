#pragma once
// A sound source on a scene object: one clip played (and looped) at a time,
// plus overlapping one-shots.
//
// Whether it plays is kept by the game, not read back from the device: the
// playhead advances with real frame time times pitch and stops at the clip's
// end, so isPlaying() answers the same with a sound card, without one and in
// headless runs. The listener's pause freezes every playhead.

#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace tq::audio {

class AudioSystem;

enum class Rolloff {
    Logarithmic,  // 1 / distance past minDistance
    Linear,       // full at minDistance, silent at maxDistance
};

class AudioSource : public Component {
  public:
    ClipPtr clip;
    float volume = 1.f;  // [0, 1]
    float pitch = 1.f;   // playback speed, > 0 (values below 0.01 play at 0.01)
    bool loop = false;
    bool playOnAwake = true;  // plays `clip` each time the source becomes active
    // 0 = flat (no position, no distance), 1 = fully positional.
    float spatialBlend = 0.f;
    // Music: the player's music gain applies on top of `volume`.
    bool music = false;
    // How much the listener's and source's motion shifts pitch [0, 5].
    float dopplerLevel = 1.f;
    // The game's mixer has no effect chain, reverb zones or listener
    // effects; the flags are kept so sources read as the scenes set them.
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;
    float minDistance = 1.f;    // metres: full volume within
    float maxDistance = 500.f;  // metres: Linear is silent beyond, Logarithmic stops falling
    Rolloff rolloff = Rolloff::Logarithmic;

    // Plays `clip` from its start (again, if it was playing).
    void play();
    void stop();  // the clip and every one-shot
    // Plays `c` once on top of whatever plays, at volume x volumeScale;
    // stop() ends it too.
    void playOneShot(ClipPtr c, float volumeScale = 1.f);
    // The clip or a one-shot is sounding (or held by the listener's pause).
    bool isPlaying() const;
    // Seconds into `clip` (0 when stopped).
    double time() const;

    // The OpenAL source name of the clip's voice (0 when silent or stopped);
    // diagnostics and tests.
    std::uint32_t backendSource() const { return main_.backend; }

  protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    friend class AudioSystem;
    struct Voice {
        ClipPtr clip;
        double position = 0.0;  // seconds into the clip
        float volumeScale = 1.f;
        bool playing = false;
        bool restart = false;  // the device must start it from `position`
        std::uint64_t startFrame = 0;
        std::uint32_t backend = 0;
    };
    void start(Voice& v, ClipPtr c, float volumeScale);
    AudioSystem* system_ = nullptr;
    std::size_t systemSlot_ = 0;  // place in the system's list of sources
    Voice main_;
    std::vector<Voice> oneShots_;
    Vec3 lastRelative_{0.f};  // listener-space position last frame (Doppler)
    bool hasLast_ = false;
};

// Marks the object the listener hears from (the main camera). Without one,
// the listener follows the first object tagged "MainCamera".
class AudioListener : public Component {};

}  // namespace tq::audio
