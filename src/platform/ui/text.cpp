/*
 * Turns a string into one textured quad per laid-out glyph. Each draw records the fields it used,
 * so the next frame can tell whether they still match. The glyph layout is cached without the
 * colour, so a recolour emits new quads without laying the text out again.
 */
#include "platform/ui/text.h"

#include <cmath>

namespace tq::ui {

// Rect, scale and tint are not compared: they come from the layout, and UiSystem rebuilds its list
// after every new layout.
bool Text::drawsAsBefore() const {
    const Drawn& d = drawn_;
    return d.any && d.text == text && d.fontSize == fontSize && d.color == color &&
           d.alignment == alignment && d.face == face && d.wrap == wrap &&
           d.lineSpacing == lineSpacing;
}

void Text::draw(DrawBuilder& out, const Rect& pixels, float scale, const Vec4& tint) {
    drawn_ = {true, text, fontSize, color, alignment, face, wrap, lineSpacing};
    if (text.empty()) return;
    // Rounded to whole pixels, at least 1: size 24 at scale 1.5 asks for a 36 pixel atlas.
    const int px = std::max(1, static_cast<int>(std::lround(fontSize * scale)));
    Cache& c = cache_;
    if (!c.atlas || c.text != text || !(c.box == pixels) || c.pixelSize != px || c.face != face ||
        c.alignment != alignment || c.wrap != wrap || c.lineSpacing != lineSpacing) {
        c.atlas = FontLibrary::of(engine()).atlas(face, px);
        c.text = text;
        c.box = pixels;
        c.pixelSize = px;
        c.face = face;
        c.alignment = alignment;
        c.wrap = wrap;
        c.lineSpacing = lineSpacing;
        c.quads.clear();
        if (c.atlas) layoutText(*c.atlas, text, pixels, {alignment, wrap, lineSpacing}, c.quads);
    }
    if (!c.atlas) return;
    const Texture tex{c.atlas->image, 0, true};
    const Vec4 col = color * tint;
    for (const GlyphQuad& q : c.quads)
        out.quad(tex, q.rect, {q.uvMin.x, q.uvMin.y, q.uvMax.x, q.uvMax.y}, col);
}

}  // namespace tq::ui
