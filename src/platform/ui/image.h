#pragma once
// A coloured or textured rectangle: panels, icons, backgrounds, a camera's
// render texture shown on screen.

#include <cstdint>
#include <memory>

#include "platform/engine/image.h"
#include "platform/ui/graphic.h"

namespace tq::ui {

class Image : public Graphic {
  public:
    std::shared_ptr<const tq::Image> texture;  // null: plain colour
    std::uint32_t renderTexture = 0;           // non-zero: draws that render texture instead
    UvRect uv = kFullUv;                       // part of the texture shown
    // Degrees clockwise on the screen about the rect's centre (a dial's
    // needle). Only the picture turns: layout and pointers keep the rect.
    float rotation = 0.f;

    void draw(DrawBuilder& out, const Rect& pixels, float scale, const Vec4& tint) override;
    bool drawsAsBefore() const override;

  private:
    struct Drawn {
        Vec4 color{-1.f};
        const tq::Image* texture = nullptr;
        std::uint32_t renderTexture = 0;
        UvRect uv = kFullUv;
        float rotation = 0.f;
    } drawn_;
};

}  // namespace tq::ui
