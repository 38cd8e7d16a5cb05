/*
 * Checks and converts sample data before it becomes a shared, read-only clip. fromFloat only
 * converts to 16 bits and hands over to create, so both ways in meet the same checks and return
 * null on the same refusals.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace tq::audio {

ClipPtr AudioClip::create(std::string name, std::vector<std::int16_t> samples, int channels,
                          int sampleRate, Log& log) {
    const std::string what = "sound clip \"" + name + "\" refused: ";
    if (sampleRate < kMinSampleRate || sampleRate > kMaxSampleRate) {
        log.error(what + "sample rate " + std::to_string(sampleRate) + " Hz is outside " +
                  std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
        return nullptr;
    }
    // Must come before the trimming below, where a channel count of 0 would divide by zero.
    if (channels != 1 && channels != 2) {
        log.error(what + std::to_string(channels) + " channels; clips are mono or stereo");
        return nullptr;
    }
    // A single stereo sample is refused here, while five pass and are trimmed to four, which makes
    // two frames.
    if (samples.size() < static_cast<std::size_t>(channels)) {
        log.error(what + "no sample data");
        return nullptr;
    }
    // A stray half frame at the end of stereo data is dropped.
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    return std::make_shared<const AudioClip>(std::move(name), std::move(samples), channels,
                                             sampleRate);
}

ClipPtr AudioClip::fromFloat(std::string name, const std::vector<float>& samples, int channels,
                             int sampleRate, Log& log) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        // NaN and infinities become silence. 0.5 turns into 16384 and -1 into -32767, so -32768 is
        // not produced.
        const float c = std::isfinite(s) ? std::clamp(s, -1.f, 1.f) : 0.f;
        return static_cast<std::int16_t>(std::lround(c * 32767.f));
    });
    return create(std::move(name), std::move(pcm), channels, sampleRate, log);
}

}  // namespace tq::audio
