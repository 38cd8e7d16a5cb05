/*
 * Builds each widget rectangle as six vertices on the end of a draw list. A new batch opens when
 * the texture differs from the last one's; earlier batches are not searched, because joining one
 * would change what paints over what.
 */
#include "platform/ui/draw_builder.h"

#include <cmath>

namespace tq::ui {

bool sameTexture(const Texture& a, const Texture& b) {
    return a.image == b.image && a.renderTexture == b.renderTexture && a.alphaOnly == b.alphaOnly;
}

Batch& DrawBuilder::batchFor(const Texture& texture) {
    if (out_.batches.empty() || !sameTexture(out_.batches.back().texture, texture))
        out_.batches.push_back(Batch{texture, {}});
    return out_.batches.back();
}

void DrawBuilder::quad(const Texture& texture, const Rect& r, const UvRect& uv, const Vec4& color,
                       float rotationDegrees) {
    if (r.size.x <= 0.f || r.size.y <= 0.f || color.a <= 0.f) return;
    // This reference points into the last batch, so it holds only until another batch is pushed.
    auto& v = batchFor(texture).vertices;
    const Vec2 a = r.min, b = r.max();
    Vertex tl{a, {uv.x, uv.y}, color};
    Vertex tr{{b.x, a.y}, {uv.z, uv.y}, color};
    Vertex br{b, {uv.z, uv.w}, color};
    Vertex bl{{a.x, b.y}, {uv.x, uv.w}, color};
    if (rotationDegrees != 0.f) {
        // y grows downward, so the usual turn reads clockwise.
        const float t = glm::radians(rotationDegrees), c = std::cos(t), s = std::sin(t);
        const Vec2 mid = r.center();
        // At 90 degrees the offset (1, 0) becomes (0, 1): right of centre moves below it.
        for (Vertex* p : {&tl, &tr, &br, &bl}) {
            const Vec2 d = p->position - mid;
            p->position = mid + Vec2(d.x * c - d.y * s, d.x * s + d.y * c);
        }
    }
    v.insert(v.end(), {tl, tr, br, tl, br, bl});
}

}  // namespace tq::ui
