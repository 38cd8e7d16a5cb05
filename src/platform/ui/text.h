#pragma once
// A line or block of text: font size in canvas units, colour, alignment,
// wrapping inside its rect.

#include <string>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/graphic.h"

namespace tq::ui {

class Text : public Graphic {
  public:
    Text() { raycastTarget = false; }  // labels let pointers through to their button

    std::string text;       // UTF-8
    float fontSize = 24.f;  // em size, canvas units
    Align alignment = Align::UpperLeft;
    FontFace face = FontFace::Regular;
    bool wrap = true;
    float lineSpacing = 1.f;

    void draw(DrawBuilder& out, const Rect& pixels, float scale, const Vec4& tint) override;
    bool drawsAsBefore() const override;

  private:
    // The last layout, reused while nothing that shapes it changes.
    struct Cache {
        std::string text;
        Rect box;
        int pixelSize = 0;
        FontFace face = FontFace::Regular;
        Align alignment = Align::UpperLeft;
        bool wrap = true;
        float lineSpacing = 1.f;
        const FontAtlas* atlas = nullptr;
        std::vector<GlyphQuad> quads;
    } cache_;
    // What the last draw was asked for.
    struct Drawn {
        bool any = false;
        std::string text;
        float fontSize = 0.f;
        Vec4 color{1.f};
        Align alignment = Align::UpperLeft;
        FontFace face = FontFace::Regular;
        bool wrap = true;
        float lineSpacing = 1.f;
    } drawn_;
};

}  // namespace tq::ui
