#pragma once
// Guide lines for the scene view: game code adds coloured segments during a
// frame, the renderer draws them over each camera's scene (after the
// transparent objects) and forgets them when the frame has been drawn. They
// never change what the game does, only what a developer sees.
//
//   if (auto* lines = render::DebugLines::of(engine())) {
//       lines->line(eye, aim, {1, 0, 0, 1});
//       lines->sphere(position, 0.2f, {1, 1, 0, 1});
//   }

#include <cstddef>
#include <vector>

#include "platform/engine/math.h"

namespace tq {
class Engine;
}

namespace tq::render {

class DebugLines {
  public:
    struct Segment {
        Vec3 from;   // world, metres
        Vec3 to;     // world, metres
        Vec4 color;  // linear RGBA
    };
    // A frame adds at most this many; the rest are dropped (a runaway loop
    // must not eat memory in a long headless run).
    static constexpr std::size_t kMaxSegments = 65536;

    // The renderer's lines, or null without a renderer.
    static DebugLines* of(Engine& engine);

    void line(const Vec3& from, const Vec3& to, const Vec4& color);
    // Three great circles of `radius` metres around `center` (a wire ball).
    void sphere(const Vec3& center, float radius, const Vec4& color, int segments = 12);

    const std::vector<Segment>& segments() const { return segments_; }
    bool empty() const { return segments_.empty(); }
    // The renderer calls it once the frame is drawn.
    void clear() { segments_.clear(); }

  private:
    std::vector<Segment> segments_;
};

}  // namespace tq::render
