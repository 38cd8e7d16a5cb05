/*
 * Collects coloured segments in one list that the Renderer owns; sphere() breaks its circles into
 * calls to line(), so the segment limit holds for both.
 */
#include "platform/render/debug_lines.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/render/renderer.h"

namespace tq::render {

DebugLines* DebugLines::of(Engine& engine) {
    Renderer* r = engine.service<Renderer>();
    return r ? &r->debugLines() : nullptr;
}

void DebugLines::line(const Vec3& from, const Vec3& to, const Vec4& color) {
    if (segments_.size() >= kMaxSegments) return;
    segments_.push_back({from, to, color});
}

void DebugLines::sphere(const Vec3& center, float radius, const Vec4& color, int segments) {
    // Fewer than three sides would not enclose an area.
    if (segments < 3) segments = 3;
    const float step = 2.f * 3.14159265f / static_cast<float>(segments);
    for (int axis = 0; axis < 3; ++axis) {
        auto at = [&](int i) {
            const float a = step * static_cast<float>(i);
            const float c = std::cos(a) * radius, s = std::sin(a) * radius;
            if (axis == 0) return center + Vec3(c, s, 0.f);
            if (axis == 1) return center + Vec3(c, 0.f, s);
            return center + Vec3(0.f, c, s);
        };
        // The default 12 segments give 30 degree steps and 36 lines in all; the last end, at a
        // full turn, closes the circle.
        for (int i = 0; i < segments; ++i) line(at(i), at(i + 1), color);
    }
}

}  // namespace tq::render
