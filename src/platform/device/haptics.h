#pragma once
// The device's vibration. The game asks the engine for it
// (`engine.service<device::Haptics>()`); where there is none (headless runs,
// a desktop with no rumble device) the service is absent and nothing shakes.

namespace tq::device {

class Haptics {
  public:
    virtual ~Haptics() = default;
    // A buzz of `strength` [0, 1] for `seconds` (real time) [Limit: > 0].
    virtual void rumble(float strength, float seconds) = 0;
};

}  // namespace tq::device
