/*
 * Draws one tinted quad and records its inputs, so that the next frame can tell whether a redraw
 * would differ.
 */
#include "platform/ui/image.h"

namespace tq::ui {

bool Image::drawsAsBefore() const {
    // Textures compare by address, not by pixels.
    return drawn_.color == color && drawn_.texture == texture.get() &&
           drawn_.renderTexture == renderTexture && drawn_.uv == uv && drawn_.rotation == rotation;
}

void Image::draw(DrawBuilder& out, const Rect& pixels, float, const Vec4& tint) {
    drawn_ = {color, texture.get(), renderTexture, uv, rotation};
    Texture t;
    if (renderTexture != 0)
        t.renderTexture = renderTexture;
    else
        t.image = texture;
    out.quad(t, pixels, uv, color * tint, rotation);
}

}  // namespace tq::ui
