#pragma once
// Sound output over OpenAL Soft: the listener on the main camera, the
// listener's pause (the menu's sound setting), and every source's voices
// pushed to the device once a frame in the render phase.
//
// Outputs: Silent (headless runs, or no sound device: logged once, and
// sources still keep time), Device (the default sound card), Loopback (no
// card; tests mix samples on demand and read OpenAL's state).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/system.h"
#include "platform/engine/ref.h"

namespace tq {
class GameObject;
}

namespace tq::audio {

class AudioSource;

enum class AudioOutput { Silent, Device, Loopback };

class AudioSystem : public System {
  public:
    // After the scene's late updates (the camera has moved), before drawing.
    static constexpr int kSystemOrder = systemOrder::kAudio;
    static constexpr int kLoopbackRate = 44100;

    AudioSystem(Engine& engine, AudioOutput output);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The engine's audio, created silent on first use unless install() came
    // first.
    static AudioSystem& of(Engine& engine);
    // Opens `output` for the engine; call before any source exists. A device
    // that cannot be opened leaves the game silent, logged once.
    static AudioSystem& install(Engine& engine, AudioOutput output);

    AudioOutput output() const { return output_; }  // Silent if the device failed
    bool audible() const { return output_ != AudioOutput::Silent; }
    const std::string& deviceName() const { return deviceName_; }

    // Paused, no source is heard and every playhead stands still; sources
    // started meanwhile wait. Resuming continues them where they stood.
    void setListenerPaused(bool paused);
    bool listenerPaused() const { return paused_; }
    // The object the listener hears from; null goes back to the first
    // AudioListener, else the first object tagged "MainCamera".
    void setListenerObject(GameObject* object) { listenerOverride_ = object; }
    GameObject* listenerObject() const;
    // The player's gains on top of every source's own volume, [0, 1]; the
    // music gain only on sources marked as music.
    void setMasterGain(float gain) { masterGain_ = gain >= 0.f && gain <= 1.f ? gain : masterGain_; }
    void setMusicGain(float gain) { musicGain_ = gain >= 0.f && gain <= 1.f ? gain : musicGain_; }
    float masterGain() const { return masterGain_; }
    float musicGain() const { return musicGain_; }

    // Loopback only: mixes `frames` stereo float frames at kLoopbackRate of
    // what sounds now. False for other outputs.
    bool renderLoopback(std::vector<float>& interleaved, int frames);

    void render(Engine&) override;

  private:
    friend class AudioSource;
    struct Device;
    void add(AudioSource& s);
    void remove(AudioSource& s);
    void advance(AudioSource& s, double dt, std::uint64_t frame);
    void sync(AudioSource& s);

    Engine& engine_;
    AudioOutput output_;
    std::string deviceName_;
    std::unique_ptr<Device> device_;
    float masterGain_ = 1.f;
    float musicGain_ = 1.f;
    std::vector<AudioSource*> sources_;  // in the order they came; null = gone
    std::size_t holes_ = 0;
    Ref<GameObject> listenerOverride_;
    bool paused_ = false;
};

}  // namespace tq::audio
