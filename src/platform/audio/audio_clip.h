#pragma once
// A sound in memory: 16-bit PCM, mono or stereo, interleaved.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq {
class Log;
}

namespace tq::audio {

class AudioClip {
  public:
    static constexpr int kMinSampleRate = 8000;
    static constexpr int kMaxSampleRate = 192000;

    // Refused (null, with a log line naming the clip) when the sample rate is
    // outside [kMinSampleRate, kMaxSampleRate], channels is not 1 or 2, or
    // there is no whole frame of data.
    static std::shared_ptr<const AudioClip> create(std::string name,
                                                   std::vector<std::int16_t> samples, int channels,
                                                   int sampleRate, Log& log);
    // From float samples in [-1, 1] (clipped beyond).
    static std::shared_ptr<const AudioClip> fromFloat(std::string name,
                                                      const std::vector<float>& samples,
                                                      int channels, int sampleRate, Log& log);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Seconds at pitch 1.
    double length() const { return static_cast<double>(frames()) / sampleRate_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }

    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int sampleRate)
        : name_(std::move(name)),
          samples_(std::move(samples)),
          channels_(channels),
          sampleRate_(sampleRate) {}

  private:
    std::string name_;
    std::vector<std::int16_t> samples_;
    int channels_;
    int sampleRate_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace tq::audio
