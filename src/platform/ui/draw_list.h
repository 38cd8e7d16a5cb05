#pragma once
// What the widgets hand the renderer each frame: triangles in screen pixels
// (origin top-left, y down), each batch with one texture, drawn in order
// over the 3D view.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/math.h"

namespace tq::ui {

struct Vertex {
    Vec2 position;  // pixels
    Vec2 uv;        // [0, 1], v down
    Vec4 color;     // linear RGBA, multiplies the texture
};

struct Texture {
    std::shared_ptr<const Image> image;  // null: plain white
    std::uint32_t renderTexture = 0;     // non-zero: a render texture's id instead
    bool alphaOnly = false;              // glyph atlas: alpha in the red channel
};

struct Batch {
    Texture texture;
    std::vector<Vertex> vertices;  // triangle list
};

struct DrawList {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<Batch> batches;
    void clear() { batches.clear(); }
};

// The engine service the renderer asks for this frame's list
// (`engine.service<ui::DrawListSource>()`); the widgets fill it in the render
// phase before the renderer draws.
class DrawListSource {
  public:
    virtual ~DrawListSource() = default;
    virtual const DrawList& drawList() const = 0;
};

}  // namespace tq::ui
