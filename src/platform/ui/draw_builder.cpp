#include "platform/ui/draw_builder.h"

namespace tq::ui {

bool sameTexture(const Texture& a, const Texture& b) {
    return a.image == b.image && a.renderTexture == b.renderTexture && a.alphaOnly == b.alphaOnly;
}

Batch& DrawBuilder::batchFor(const Texture& texture) {
    if (out_.batches.empty() || !sameTexture(out_.batches.back().texture, texture))
        out_.batches.push_back(Batch{texture, {}});
    return out_.batches.back();
}

void DrawBuilder::quad(const Texture& texture, const Rect& r, const UvRect& uv, const Vec4& color) {
    if (r.size.x <= 0.f || r.size.y <= 0.f || color.a <= 0.f) return;
    auto& v = batchFor(texture).vertices;
    const Vec2 a = r.min, b = r.max();
    const Vertex tl{a, {uv.x, uv.y}, color};
    const Vertex tr{{b.x, a.y}, {uv.z, uv.y}, color};
    const Vertex br{b, {uv.z, uv.w}, color};
    const Vertex bl{{a.x, b.y}, {uv.x, uv.w}, color};
    v.insert(v.end(), {tl, tr, br, tl, br, bl});
}

}  // namespace tq::ui
