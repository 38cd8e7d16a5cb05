/*
 * Keeps the game's side of each sound: which voices play, from where and since which frame. The
 * methods here only change voice state; AudioSystem reads it once a frame, moves the playheads and
 * passes the changes on to OpenAL.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"

namespace tq::audio {

void AudioSource::onCreate() {
    system_ = &AudioSystem::of(engine());
    system_->add(*this);
}

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

// A source hidden with its object falls silent, as a switched-off radio does.
void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
    // The pointer is null if the system was destroyed first, as its destructor clears it.
    if (system_) system_->remove(*this);
}

void AudioSource::start(Voice& v, ClipPtr c, float volumeScale) {
    v.clip = std::move(c);
    v.position = 0.0;
    v.volumeScale = volumeScale;
    // A null clip leaves the voice stopped, so play() without a clip ends what was playing.
    v.playing = v.clip != nullptr;
    // Tells sync() to rebind and start over, even if the voice still has an OpenAL source.
    v.restart = v.playing;
    v.startFrame = engine().time().frameCount;
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) return;
    start(main_, clip, 1.f);
}

void AudioSource::stop() {
    main_.playing = false;
    main_.position = 0.0;
    for (Voice& v : oneShots_) v.playing = false;
}

void AudioSource::playOneShot(ClipPtr c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    // Reuse a finished voice before growing the list.
    auto it =
        std::find_if(oneShots_.begin(), oneShots_.end(), [](const Voice& v) { return !v.playing; });
    if (it == oneShots_.end()) it = oneShots_.insert(oneShots_.end(), Voice{});
    start(*it, std::move(c), volumeScale);
}

bool AudioSource::isPlaying() const {
    return main_.playing || std::any_of(oneShots_.begin(), oneShots_.end(),
                                        [](const Voice& v) { return v.playing; });
}

double AudioSource::time() const { return main_.playing ? main_.position : 0.0; }

}  // namespace tq::audio
