/*
 * Moves every source's playheads on and mirrors its voices to OpenAL once a frame. For each
 * registered source, render() first runs advance(), which decides from game time alone what still
 * plays, and then, if there is a device, sync(), which creates, updates or releases the OpenAL
 * sources to match. Without a device only the first half runs, so sources keep time in silence.
 * Sample buffers are shared per clip and leave the device once their clip is gone.
 */
#include "platform/audio/audio_system.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
EM_JS(void, enableSourceDistanceModel, (), {
    if (typeof AL !== "undefined" && AL.currentCtx) {
        AL.currentCtx.sourceDistanceModel = true;
        AL.updateContextGlobal(AL.currentCtx);
    }
});
#endif

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"

namespace tq::audio {

// --- the OpenAL side -------------------------------------------------------------

struct AudioSystem::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Set only for loopback output; renderLoopback() relies on it being null otherwise.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    bool perSourceModel = false;

    struct Buffer {
        // Weak, so that an uploaded buffer doesn't keep its clip alive and dropUnusedBuffers() can
        // tell when the clip is gone.
        std::weak_ptr<const AudioClip> clip;
        ALuint name = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;

    // The order matters: buffers can be deleted only while the context is current, and a context
    // must be released before it is destroyed and its device closed. This also cleans up a set-up
    // that failed halfway.
    ~Device() {
        for (auto& [k, b] : buffers) alDeleteBuffers(1, &b.name);
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }

    bool makeContext(const ALCint* attributes) {
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) return false;
        perSourceModel = alIsExtensionPresent("AL_EXT_source_distance_model") == AL_TRUE;
#if defined(__EMSCRIPTEN__)
        // Emscripten's alEnable does not know this enum's number (it matches
        // its name), so the switch is set on its context directly.
        if (perSourceModel) enableSourceDistanceModel();
#else
        if (perSourceModel) alEnable(AL_SOURCE_DISTANCE_MODEL);
#endif
        // The model for sources without one of their own, and for all of them where the per-source
        // extension is missing.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }

    // The clip's samples on the device, uploaded on first use.
    ALuint bufferFor(const ClipPtr& clip) {
        Buffer& b = buffers[clip.get()];
        // The map is keyed by address, and a new clip may land where a dead one stood. Comparing
        // the locked pointer catches that; the OpenAL name is then kept and the new samples are
        // uploaded into it.
        if (b.name != 0 && b.clip.lock() == clip) return b.name;
        if (b.name == 0) alGenBuffers(1, &b.name);
        b.clip = clip;
        const auto bytes = static_cast<ALsizei>(clip->samples().size() * sizeof(std::int16_t));
        alBufferData(b.name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                     clip->samples().data(), bytes, clip->sampleRate());
        return b.name;
    }

    // Clips nobody holds any more leave the device (none is attached: a voice
    // that stops lets go of its buffer).
    void dropUnusedBuffers() {
        for (auto it = buffers.begin(); it != buffers.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.name);
                it = buffers.erase(it);
            } else {
                ++it;
            }
        }
    }
};

namespace {

void releaseVoice(std::uint32_t& name) {
    if (name == 0) return;
    alSourceStop(name);
    // Detaching the buffer lets it be deleted later, since OpenAL refuses to delete one still in
    // use by a source.
    alSourcei(name, AL_BUFFER, 0);
    alDeleteSources(1, &name);
    name = 0;
}

constexpr float kMinPitch = 0.01f;

}  // namespace

// --- set-up ------------------------------------------------------------------------

AudioSystem::AudioSystem(Engine& engine, AudioOutput output) : engine_(engine), output_(output) {
    if (output == AudioOutput::Silent) {
        engine.log().infoOnce("audio.silent",
                              "sound: no sound device in this run; the game is silent");
        return;
    }
    // Held locally until set-up succeeds: on failure it is destroyed on return, and device_ stays
    // null, which the other methods take to mean silent.
    auto d = std::make_unique<Device>();
    bool ok = false;
    if (output == AudioOutput::Device) {
        d->device = alcOpenDevice(nullptr);
        ok = d->device && d->makeContext(nullptr);
    } else {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        d->renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        // Both functions come from an extension, so either may be absent; the device then stays
        // null and set-up ends up silent.
        if (openLoopback && d->renderSamples) d->device = openLoopback(nullptr);
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     kLoopbackRate,
                                     0};
        ok = d->device && d->makeContext(attributes);
    }
    if (!ok) {
        // Keeps output() and audible() true to what really happened.
        output_ = AudioOutput::Silent;
        engine.log().infoOnce("audio.silent",
                              "sound: no sound device could be opened; the game runs silent");
        return;
    }
    const ALCchar* name = alcGetString(d->device, ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "";
    engine.log().info("sound: playing on \"" + deviceName_ + "\"");
    device_ = std::move(d);
}

AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) {
        if (!s) continue;
        // Voices go here because device_, and the context with it, is destroyed only after this
        // body. In a silent run the names are 0 and no OpenAL call is made.
        releaseVoice(s->main_.backend);
        for (auto& v : s->oneShots_) releaseVoice(v.backend);
        s->system_ = nullptr;
    }
}

AudioSystem& AudioSystem::of(Engine& engine) {
    return systemOf<AudioSystem>(engine, AudioOutput::Silent);
}

AudioSystem& AudioSystem::install(Engine& engine, AudioOutput output) {
    if (auto* s = engine.service<AudioSystem>()) {
        // An existing system is returned as it is; its output isn't switched.
        if (s->output_ != output)
            engine.log().error(
                "sound: already set up; install the output before any source is created");
        return *s;
    }
    return systemOf<AudioSystem>(engine, output);
}

void AudioSystem::add(AudioSource& s) {
    s.systemSlot_ = sources_.size();
    sources_.push_back(&s);
}

void AudioSystem::remove(AudioSource& s) {
    if (device_) {
        releaseVoice(s.main_.backend);
        for (auto& v : s.oneShots_) releaseVoice(v.backend);
    }
    // A hole keeps the others' order without a walk over every source;
    // the holes go once they are half the list.
    if (s.systemSlot_ >= sources_.size() || sources_[s.systemSlot_] != &s) return;
    sources_[s.systemSlot_] = nullptr;
    // With five sources, the first two removals leave holes and the third (3 * 2 > 5) packs the
    // list. The slots are renumbered afterwards, as remove() finds a source by its slot.
    if (++holes_ * 2 <= sources_.size()) return;
    std::erase(sources_, nullptr);
    holes_ = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) sources_[i]->systemSlot_ = i;
}

GameObject* AudioSystem::listenerObject() const {
    if (GameObject* o = listenerOverride_.get()) return o;
    if (auto* l = engine_.findObjectOfType<AudioListener>(); l && l->enabled())
        return &l->gameObject();
    return engine_.findWithTag("MainCamera");
}

// Only the flag changes here; the next render() stops the playheads and pauses the OpenAL sources.
void AudioSystem::setListenerPaused(bool paused) { paused_ = paused; }

bool AudioSystem::renderLoopback(std::vector<float>& out, int frames) {
    if (!device_ || !device_->renderSamples || frames <= 0) return false;
    // Two floats per frame, left and right: 441 frames make 882 values. Earlier contents are
    // replaced.
    out.assign(static_cast<std::size_t>(frames) * 2, 0.f);
    device_->renderSamples(device_->device, out.data(), frames);
    return true;
}

// --- per frame ----------------------------------------------------------------------

void AudioSystem::advance(AudioSource& s, double dt, std::uint64_t frame) {
    const double rate = std::max(kMinPitch, s.pitch);
    auto step = [&](AudioSource::Voice& v, bool loops) {
        if (!v.playing || v.startFrame == frame || !v.clip)
            return;  // a voice started this frame has not sounded yet
        // A looping 2 s clip at 1.9 s, with dt 0.1 and pitch 3, reaches 2.2 and wraps to 0.2,
        // keeping the overshoot. A voice that doesn't loop stops there instead.
        v.position += dt * rate;
        const double len = v.clip->length();
        if (v.position < len) return;
        if (loops && len > 0.0)
            v.position = std::fmod(v.position, len);
        else
            v.playing = false;
    };
    step(s.main_, s.loop);
    for (auto& v : s.oneShots_) step(v, false);
}

void AudioSystem::sync(AudioSource& s) {
    // Positions go to OpenAL relative to the listener, so the listener
    // itself stays at the origin facing -z (OpenAL's forward).
    GameObject* listener = listenerObject();
    const Vec3 lp = listener ? listener->transform().position() : Vec3(0.f);
    const Quat lr = listener ? listener->transform().rotation() : Quat(1.f, 0.f, 0.f, 0.f);
    const float blend = std::clamp(s.spatialBlend, 0.f, 1.f);
    // The source's place in the listener's own axes, pulled towards the listener by the blend: at
    // 0.5, a source 10 m away is heard as if at 5 m, and at 0 it sits on the listener.
    const Vec3 rel = glm::inverse(lr) * (s.transform().position() - lp) * blend;
    const float dt = engine_.time().unscaledDeltaTime;
    Vec3 vel(0.f);
    // No velocity on the first frame, when there is no earlier position to compare with, nor on a
    // frame of zero length. As silent sources are tracked too, one that starts later has a recent
    // position.
    if (s.hasLast_ && dt > 0.f)
        vel = (rel - s.lastRelative_) / dt * std::clamp(s.dopplerLevel, 0.f, 5.f);
    s.lastRelative_ = rel;
    s.hasLast_ = true;

    auto push = [&](AudioSource::Voice& v, bool loops) {
        if (!v.playing) {
            // Stopped voices give their OpenAL source back, since a device has a limited number of
            // them.
            releaseVoice(v.backend);
            return;
        }
        if (v.backend == 0) alGenSources(1, &v.backend);
        const ALuint n = v.backend;
        const float player = masterGain_ * (s.music ? musicGain_ : 1.f);
        // The clamp comes before the player's gains: volume 0.8 at scale 2 is held at 1, and a
        // master gain of 0.5 then makes it 0.5.
        alSourcef(n, AL_GAIN, std::clamp(s.volume * v.volumeScale, 0.f, 1.f) * player);
        alSourcef(n, AL_PITCH, std::max(kMinPitch, s.pitch));
        alSourcei(n, AL_LOOPING, loops ? AL_TRUE : AL_FALSE);
        alSourcei(n, AL_SOURCE_RELATIVE, AL_TRUE);
        // z is flipped because the engine's forward is +z and OpenAL's is -z. The velocity needs
        // the same flip, or Doppler would shift the wrong way.
        alSource3f(n, AL_POSITION, rel.x, rel.y, -rel.z);
        alSource3f(n, AL_VELOCITY, vel.x, vel.y, -vel.z);
        alSourcef(n, AL_REFERENCE_DISTANCE, std::max(0.f, s.minDistance));
        alSourcef(n, AL_MAX_DISTANCE, std::max(s.minDistance, s.maxDistance));
        // A flat source must not fade with distance, so its rolloff is switched off.
        alSourcef(n, AL_ROLLOFF_FACTOR, blend > 0.f ? 1.f : 0.f);
        if (device_->perSourceModel)
            alSourcei(n, AL_DISTANCE_MODEL,
                      s.rolloff == Rolloff::Linear ? AL_LINEAR_DISTANCE_CLAMPED
                                                   : AL_INVERSE_DISTANCE_CLAMPED);
        if (v.restart) {
            v.restart = false;
            // OpenAL rejects a new buffer on a playing source, so the stop comes first. The offset
            // then starts the sound at the game's playhead.
            alSourceStop(n);
            alSourcei(n, AL_BUFFER, static_cast<ALint>(device_->bufferFor(v.clip)));
            alSourcef(n, AL_SEC_OFFSET, static_cast<ALfloat>(v.position));
            alSourcePlay(n);
            // Started and paused at once, so that the source is in the paused state that the
            // resume below looks for.
            if (paused_) alSourcePause(n);
            return;
        }
        // Only playing and paused sources are switched. One the device has already finished stays
        // stopped until advance() ends its voice, rather than starting again.
        ALint state = AL_STOPPED;
        alGetSourcei(n, AL_SOURCE_STATE, &state);
        if (paused_ && state == AL_PLAYING) alSourcePause(n);
        if (!paused_ && state == AL_PAUSED) alSourcePlay(n);
    };
    push(s.main_, s.loop);
    for (auto& v : s.oneShots_) push(v, false);
}

void AudioSystem::render(Engine& engine) {
    // Unscaled time keeps sounds at their own speed when game time is slowed or stopped.
    const double dt = paused_ ? 0.0 : engine.time().unscaledDeltaTime;
    const std::uint64_t frame = engine.time().frameCount;
    for (AudioSource* s : sources_) {
        if (!s) continue;
        // Runs before sync() so that a voice ending this frame is released in the same frame.
        advance(*s, dt, frame);
        if (device_) sync(*s);
    }
    if (device_) device_->dropUnusedBuffers();
    // alGetError() also clears the error, so this one check covers the calls made since the last
    // one.
    if (device_)
        if (ALenum err = alGetError(); err != AL_NO_ERROR)
            engine.log().errorOnce("audio.al",
                                   "sound: OpenAL reported error " + std::to_string(err));
}

}  // namespace tq::audio
