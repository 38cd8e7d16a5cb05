#include "ai/wind.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace tq {

namespace {
// Half the scent cone's opening.
const float kConeCos = std::cos(glm::radians(40.f));
}  // namespace

WindSettings levelWind(int level) {
    WindSettings w;
    // The first hunt's wind blows from the meadow back at the start: a lesson
    // in stalking upwind. Each level after turns it further.
    w.directionDegrees = std::fmod(180.f + 67.f * static_cast<float>(std::max(level, 0)), 360.f);
    w.strength = 0.45f + 0.1f * static_cast<float>(level % 4);
    return w;
}

Wind* Wind::find(const Engine& engine) { return engine.findObjectOfType<Wind>(); }

void Wind::onCreate() { apply(time().timeSinceLevelLoad); }

void Wind::update() { apply(time().timeSinceLevelLoad); }

void Wind::apply(double t) {
    // Two slow waves that never line up: a gust-free drift, the same in every
    // run at the same time.
    const double period = settings.periodSeconds > 0.f ? settings.periodSeconds : 240.0;
    const double w = 6.283185307 * t / period;
    const float swing = static_cast<float>(0.7 * std::sin(w) + 0.3 * std::sin(2.3 * w + 1.1));
    direction_ =
        std::fmod(settings.directionDegrees + swing * settings.swingDegrees + 360.f, 360.f);
    const float gust = settings.gust * static_cast<float>(std::sin(1.7 * w + 0.4));
    strength_ = std::clamp(settings.strength + gust, 0.f, 1.f);
    const float a = glm::radians(direction_);
    toward_ = Vec3(std::sin(a), 0.f, std::cos(a));
}

float Wind::downwindOf(const Vec3& from, const Vec3& to) const {
    Vec3 d = to - from;
    d.y = 0.f;
    const float len = glm::length(d);
    if (len < 1e-4f || strength_ <= 0.f) return 0.f;
    const float c = glm::dot(d / len, toward_);
    if (c <= kConeCos) return 0.f;
    return (c - kConeCos) / (1.f - kConeCos);
}

}  // namespace tq
