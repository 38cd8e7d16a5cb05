#pragma once
// Appends widget quads to a DrawList, merging consecutive quads that share a
// texture into one batch so the renderer issues few draw calls.

#include "platform/engine/math.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/rect.h"

namespace tq::ui {

// Texture coordinates of a quad: (u0, v0, u1, v1), v down.
using UvRect = Vec4;
inline constexpr UvRect kFullUv{0.f, 0.f, 1.f, 1.f};

bool sameTexture(const Texture& a, const Texture& b);

class DrawBuilder {
  public:
    explicit DrawBuilder(DrawList& out) : out_(out) {}
    // Two triangles covering `pixels`, turned `rotationDegrees` clockwise
    // on the screen about its centre.
    void quad(const Texture& texture, const Rect& pixels, const UvRect& uv, const Vec4& color,
              float rotationDegrees = 0.f);
    DrawList& list() { return out_; }

  private:
    Batch& batchFor(const Texture& texture);
    DrawList& out_;
};

}  // namespace tq::ui
