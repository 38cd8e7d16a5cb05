#pragma once
// Fonts for the Text widget: DejaVu Sans, regular and bold, rasterised once
// per pixel size into a glyph atlas (an alpha-only Image), and text laid out
// as pixel quads inside a rect.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/image.h"
#include "platform/engine/math.h"
#include "platform/ui/rect.h"

namespace tq {
class Engine;
class Log;
}  // namespace tq

namespace tq::ui {

enum class FontFace { Regular, Bold };

inline constexpr const char* kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Horizontal and vertical placement of text in its rect.
enum class Align {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// One face at one pixel size.
class FontAtlas {
  public:
    struct Glyph {
        Vec2 min{0.f}, max{0.f};      // quad relative to the pen on the baseline, pixels
        Vec2 uvMin{0.f}, uvMax{0.f};  // in the atlas
        float advance = 0.f;          // pixels
    };

    std::shared_ptr<const tq::Image> image;  // coverage in every channel; alphaOnly
    int pixelSize = 0;                       // em size
    float ascent = 0.f;                      // pixels above the baseline
    float descent = 0.f;                     // pixels below (positive)
    float lineGap = 0.f;

    float lineHeight() const { return ascent + descent + lineGap; }
    // Glyph of a code point; characters the atlas lacks show as '?'.
    const Glyph& glyph(char32_t c) const;

  private:
    friend class FontLibrary;
    std::vector<std::pair<char32_t, Glyph>> glyphs_;  // sorted by code point
};

// The engine service that loads font files and keeps their atlases.
class FontLibrary {
  public:
    explicit FontLibrary(Log& log);
    ~FontLibrary();
    static FontLibrary& of(Engine& engine);

    // Atlas of `face` at `pixelSize` [Limit: 1..256, clamped]; null when the
    // font file cannot be read (logged once, naming the path tried).
    const FontAtlas* atlas(FontFace face, int pixelSize);
    // Points a face at another file (tests); drops what was loaded from it.
    void setPath(FontFace face, std::string path);
    const std::string& path(FontFace face) const;

  private:
    struct Face;
    Face& face(FontFace f);
    Log& log_;
    std::array<std::unique_ptr<Face>, 2> faces_;
};

// A glyph quad of laid-out text, pixels.
struct GlyphQuad {
    Rect rect;
    Vec2 uvMin{0.f}, uvMax{0.f};
};

struct TextLayoutSettings {
    Align align = Align::UpperLeft;
    bool wrap = true;         // break lines at spaces to fit the rect's width
    float lineSpacing = 1.f;  // multiple of the font's line height
};

// Lays out UTF-8 text in `box` (pixels). Lines break at '\n' and, when
// wrapping, between words; a word wider than the box stays whole and
// overflows. Appends to `out`.
void layoutText(const FontAtlas& font, std::string_view utf8, const Rect& box,
                const TextLayoutSettings& settings, std::vector<GlyphQuad>& out);

// Width in pixels of one line of text (no wrapping, '\n' ignored).
float measureLine(const FontAtlas& font, std::string_view utf8);

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::u32string decodeUtf8(std::string_view utf8);

}  // namespace tq::ui
