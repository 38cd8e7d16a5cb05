#include "platform/ui/image.h"

namespace tq::ui {

void Image::draw(DrawBuilder& out, const Rect& pixels, float, const Vec4& tint) {
    Texture t;
    if (renderTexture != 0)
        t.renderTexture = renderTexture;
    else
        t.image = texture;
    out.quad(t, pixels, uv, color * tint);
}

}  // namespace tq::ui
