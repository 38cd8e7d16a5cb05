#include "platform/engine/time.h"

#include <algorithm>

namespace tq {

void Time::advance(double realDt) {
    realDt = std::clamp(realDt, 0.0, kMaximumDeltaTime);
    unscaledDeltaTime = static_cast<float>(realDt);
    deltaTime = static_cast<float>(realDt * timeScale);
    // Exponential smoothing: reacts within a handful of frames, ignores spikes.
    smoothDeltaTime =
        frameCount == 0 ? deltaTime : smoothDeltaTime + (deltaTime - smoothDeltaTime) * 0.2f;
    time += static_cast<double>(deltaTime);
    unscaledTime += realDt;
    timeSinceLevelLoad += static_cast<double>(deltaTime);
    ++frameCount;
}

}  // namespace tq
