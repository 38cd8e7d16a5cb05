/*
 * Loads font files on first use, packs their glyphs into a square coverage image per pixel size,
 * and places text as quads that sample it. The outcome of reading a face, good or bad, is kept
 * until setPath replaces the face. Atlases belong to their face, and callers borrow plain pointers
 * to them. Layout decodes UTF-8, splits it at newlines, breaks paragraphs by summed glyph
 * advances, then places the lines using the atlas metrics.
 */
#include "platform/ui/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/engine/engine.h"

// stb_truetype stays in this file: its types and warnings go no further.
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace tq::ui {

namespace {

// ASCII, Latin-1 and the few typographic marks the game's texts use.
std::vector<int> atlasCodePoints() {
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    // U+FFFD is in the list because decodeUtf8 emits it for malformed bytes.
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190,
                  0x2191, 0x2192, 0x2193, 0xFFFD})
        cps.push_back(c);
    return cps;
}

}  // namespace

// The stb font info keeps a pointer into `bytes`, so that buffer must stay unchanged for as long
// as `info` is used.
struct FontLibrary::Face {
    std::string path;
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    bool tried = false;
    bool ok = false;
    std::map<int, std::unique_ptr<FontAtlas>> atlases;
};

// Binary search, so glyphs_ must be sorted. A missing character falls back to '?' and then to the
// first glyph, which requires a filled atlas.
const FontAtlas::Glyph& FontAtlas::glyph(char32_t c) const {
    auto find = [&](char32_t k) {
        auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), k,
                                   [](const auto& g, char32_t key) { return g.first < key; });
        return it != glyphs_.end() && it->first == k ? &it->second : nullptr;
    };
    if (const Glyph* g = find(c)) return *g;
    if (const Glyph* g = find(U'?')) return *g;
    return glyphs_.front().second;
}

FontLibrary::FontLibrary(Log& log) : log_(log) {
    faces_[0] = std::make_unique<Face>();
    faces_[0]->path = kRegularFontPath;
    faces_[1] = std::make_unique<Face>();
    faces_[1]->path = kBoldFontPath;
}

// Defined here because destroying the unique_ptrs needs the complete Face type, which the header
// only declares.
FontLibrary::~FontLibrary() = default;

FontLibrary& FontLibrary::of(Engine& engine) {
    return systemOf<FontLibrary>(engine, engine.log());
}

FontLibrary::Face& FontLibrary::face(FontFace f) { return *faces_[f == FontFace::Bold ? 1 : 0]; }

void FontLibrary::setPath(FontFace f, std::string path) {
    Face& fc = face(f);
    // Resetting the whole face clears `tried`, so the next atlas() call reads the new path. Atlas
    // pointers handed out earlier for this face become invalid.
    fc = Face{};
    fc.path = std::move(path);
}

const std::string& FontLibrary::path(FontFace f) const {
    return faces_[f == FontFace::Bold ? 1 : 0]->path;
}

const FontAtlas* FontLibrary::atlas(FontFace f, int pixelSize) {
    Face& fc = face(f);
    if (!fc.tried) {
        // Set before reading, so a file that fails is neither reopened nor logged again on later
        // calls.
        fc.tried = true;
        std::ifstream in(fc.path, std::ios::binary);
        // A file that cannot be opened leaves `bytes` empty, which is tested before stb parses
        // anything.
        fc.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fc.ok =
            !fc.bytes.empty() && stbtt_InitFont(&fc.info, fc.bytes.data(),
                                                stbtt_GetFontOffsetForIndex(fc.bytes.data(), 0));
        if (!fc.ok)
            log_.error("cannot read the font \"" + fc.path +
                       "\"; texts stay blank (install fonts-dejavu-core)");
    }
    if (!fc.ok) return nullptr;
    // Clamped before the lookup, so that sizes 300 and 256 share one atlas.
    pixelSize = std::clamp(pixelSize, 1, 256);
    if (auto it = fc.atlases.find(pixelSize); it != fc.atlases.end()) return it->second.get();

    const std::vector<int> cps = atlasCodePoints();
    std::vector<stbtt_packedchar> packed(cps.size());
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE makes stb scale by the em size instead of ascent to descent. The metrics
    // below use the matching em scale; mixing the two would misplace lines against their glyphs.
    range.font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
    range.array_of_unicode_codepoints = const_cast<int*>(cps.data());
    range.num_chars = static_cast<int>(cps.size());
    range.chardata_for_range = packed.data();

    // Start near the area the glyphs need and grow until they fit.
    int side = 128;
    while (side < pixelSize * 16) side *= 2;
    std::vector<unsigned char> coverage;
    // Size 40 asks for 640 and so starts at 1024, doubling after each failed pack. Size 256 starts
    // at 4096, which is also its last try.
    for (;; side *= 2) {
        coverage.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
        stbtt_pack_context pc;
        // The padding of 1 leaves a pixel between glyphs, so that filtered sampling does not pick
        // up a neighbour's edge.
        if (!stbtt_PackBegin(&pc, coverage.data(), side, side, 0, 1, nullptr)) return nullptr;
        const bool fits = stbtt_PackFontRanges(&pc, fc.bytes.data(), 0, &range, 1) != 0;
        // Ends the packing before the result is tested, so a failed attempt frees its context too.
        stbtt_PackEnd(&pc);
        if (fits) break;
        if (side >= 4096) {
            log_.error("glyphs of \"" + fc.path + "\" at " + std::to_string(pixelSize) +
                       " px do not fit a 4096 px atlas");
            return nullptr;
        }
    }

    auto atlas = std::make_unique<FontAtlas>();
    auto image = std::make_shared<tq::Image>(side, side, 0u);
    for (std::size_t i = 0; i < coverage.size(); ++i)
        for (std::size_t ch = 0; ch < 4; ++ch) image->rgba[i * 4 + ch] = coverage[i];
    atlas->image = image;
    atlas->pixelSize = pixelSize;

    const float scale = stbtt_ScaleForMappingEmToPixels(&fc.info, static_cast<float>(pixelSize));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&fc.info, &ascent, &descent, &gap);
    atlas->ascent = static_cast<float>(ascent) * scale;
    // stb reports descent as negative below the baseline; the flip lets lineHeight() simply add
    // it.
    atlas->descent = -static_cast<float>(descent) * scale;
    atlas->lineGap = static_cast<float>(gap) * scale;

    const float inv = 1.f / static_cast<float>(side);
    for (std::size_t i = 0; i < cps.size(); ++i) {
        // packed[i] belongs to cps[i]. Its offsets are relative to the pen, while its box is in
        // atlas pixels: x0 = 64 in a 128 px atlas gives u = 0.5.
        const stbtt_packedchar& p = packed[i];
        FontAtlas::Glyph g;
        g.min = {p.xoff, p.yoff};
        g.max = {p.xoff2, p.yoff2};
        g.uvMin = Vec2(p.x0, p.y0) * inv;
        g.uvMax = Vec2(p.x1, p.y1) * inv;
        g.advance = p.xadvance;
        atlas->glyphs_.emplace_back(static_cast<char32_t>(cps[i]), g);
    }
    std::sort(atlas->glyphs_.begin(), atlas->glyphs_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The map holds unique_ptrs, so adding other sizes later does not move this atlas.
    return fc.atlases.emplace(pixelSize, std::move(atlas)).first->second.get();
}

// --- text layout ---------------------------------------------------------------

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that
        // cannot start a character.
        int extra = b < 0x80           ? 0
                    : (b >> 5) == 0x6  ? 1
                    : (b >> 4) == 0xE  ? 2
                    : (b >> 3) == 0x1E ? 3
                                       : -1;
        // A sequence cut off by the end of the string is also handled here, one replacement per
        // byte.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload. For E2 82 AC that is 2, then 0x82, then 0x20AC,
        // the euro sign.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cb & 0xC0) != 0x80) {
                good = false;
                break;
            }
            c = (c << 6) | (cb & 0x3F);
        }
        if (!good) {
            out.push_back(U'\uFFFD');
            // Skips just the lead byte, so the byte that broke the sequence is decoded by itself:
            // C3 41 gives U+FFFD and 'A'.
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

float advanceOf(const FontAtlas& font, std::u32string_view s) {
    float w = 0.f;
    for (char32_t c : s) w += font.glyph(c).advance;
    return w;
}

// Splits one paragraph into lines no wider than maxWidth (when > 0).
void breakLines(const FontAtlas& font, std::u32string_view para, float maxWidth,
                std::vector<std::u32string_view>& lines) {
    if (maxWidth <= 0.f) {
        lines.push_back(para);
        return;
    }
    std::size_t start = 0;
    while (true) {
        // Grow the line word by word while it fits.
        std::size_t end = start, best = std::u32string_view::npos;
        while (end <= para.size()) {
            std::size_t next = para.find(U' ', end);
            if (next == std::u32string_view::npos) next = para.size();
            // While `best` is npos the line has no word yet, so the first one is taken even if too
            // wide; otherwise the loop would never advance. The 0.01 absorbs float rounding.
            if (advanceOf(font, para.substr(start, next - start)) > maxWidth + 0.01f &&
                best != std::u32string_view::npos)
                break;
            best = next;
            end = next + 1;
        }
        // With room for two words of "aa bb cc", `best` goes 2, 5 and stops: the line is "aa bb"
        // and the next starts at 6. An empty paragraph still adds one empty line, which keeps
        // blank lines visible.
        lines.push_back(para.substr(start, best - start));
        if (best >= para.size()) return;
        start = best + 1;
        while (start < para.size() && para[start] == U' ') ++start;
        if (start >= para.size()) return;
    }
}

// Trailing spaces would otherwise count in the width and shift centred and right-aligned lines.
std::u32string_view trimRight(std::u32string_view s) {
    while (!s.empty() && s.back() == U' ') s.remove_suffix(1);
    return s;
}

}  // namespace

float measureLine(const FontAtlas& font, std::string_view utf8) {
    const std::u32string s = decodeUtf8(utf8);
    float w = 0.f;
    for (char32_t c : s)
        if (c != U'\n') w += font.glyph(c).advance;
    return w;
}

void layoutText(const FontAtlas& font, std::string_view utf8, const Rect& box,
                const TextLayoutSettings& st, std::vector<GlyphQuad>& out) {
    // The line views below point into this string, so it must outlive them.
    const std::u32string text = decodeUtf8(utf8);
    std::vector<std::u32string_view> lines;
    const std::u32string_view all(text);
    for (std::size_t start = 0;;) {
        std::size_t nl = all.find(U'\n', start);
        // A width of 0 tells breakLines not to wrap.
        breakLines(font, all.substr(start, nl == std::u32string_view::npos ? nl : nl - start),
                   st.wrap ? box.size.x : 0.f, lines);
        if (nl == std::u32string_view::npos) break;
        start = nl + 1;
    }

    // Depends on the order of Align's values, three columns to a row: LowerCenter is 7, so column
    // 1 and row 2.
    const int col = static_cast<int>(st.align) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(st.align) / 3;  // 0 upper, 1 middle, 2 lower
    const float lineH = font.lineHeight() * st.lineSpacing;
    // Line spacing scales the steps between baselines, not the block's ends: three lines take two
    // steps plus one ascent and one descent. Text taller than the box overflows both ways when
    // centred and upward when at the bottom.
    const float blockH = lineH * static_cast<float>(lines.size() - 1) + font.ascent + font.descent;
    float top = box.min.y;
    if (row == 1) top += (box.size.y - blockH) * 0.5f;
    if (row == 2) top += box.size.y - blockH;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u32string_view line = trimRight(lines[i]);
        const float w = advanceOf(font, line);
        float x = box.min.x;
        if (col == 1) x += (box.size.x - w) * 0.5f;
        if (col == 2) x += box.size.x - w;
        // Whole pixels keep the glyphs as sharp as the atlas drew them.
        x = std::round(x);
        const float baseline = std::round(top + lineH * static_cast<float>(i) + font.ascent);
        for (char32_t c : line) {
            const FontAtlas::Glyph& g = font.glyph(c);
            // A glyph with an empty quad, such as a space, draws nothing but still moves the pen.
            if (g.max.x > g.min.x && g.max.y > g.min.y)
                out.push_back({Rect{Vec2(x, baseline) + g.min, g.max - g.min}, g.uvMin, g.uvMax});
            x += g.advance;
        }
    }
}

}  // namespace tq::ui
