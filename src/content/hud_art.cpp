/*
 * Paints the HUD's pictures pixel by pixel on the CPU. Each builder measures how far a pixel's
 * centre lies from an edge, turns that distance into an alpha and writes it with put. The finished
 * picture sits in a function-local static, so the first call pays for the painting and later calls
 * share the same image.
 */
#include "content/hud_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/engine/math.h"

namespace tq::content::hud_art {

namespace {

// Writes one RGBA pixel, rows running on from each other: in the 256 wide atlas x = 3, y = 2
// starts at byte (2 * 256 + 3) * 4 = 2060. Nothing checks the range, so callers must keep x and y
// inside the picture.
void put(Image& img, int x, int y, float r, float g, float b, float a) {
    // Clamping first keeps the cast within a byte, and the added half rounds to nearest: 0.5
    // becomes 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                           static_cast<std::size_t>(x)) * 4;
    img.rgba[i] = byte(r);
    img.rgba[i + 1] = byte(g);
    img.rgba[i + 2] = byte(b);
    img.rgba[i + 3] = byte(a);
}

// Signed distance from p to a simple polygon, negative inside.
template <std::size_t N>
float polygonDistance(const std::array<Vec2, N>& poly, Vec2 p) {
    float best = 1e9f;
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is measured too.
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        const Vec2 a = poly[j], b = poly[i], ab = b - a;
        // The clamp keeps the nearest point on the edge itself; two equal neighbouring corners
        // would divide by zero here.
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
        best = std::min(best, glm::length(p - (a + ab * t)));
        // Each edge crossed to the right of p flips the answer. An edge counts only when its ends
        // lie on different sides of p.y, so level edges are skipped and b.y - a.y is not zero in
        // the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) / (b.y - a.y) * ab.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

}  // namespace

std::shared_ptr<const Image> atlas() {
    static const std::shared_ptr<const Image> made = [] {
        constexpr int kSide = 128;
        auto img = std::make_shared<Image>(2 * kSide, kSide, 0u);
        // outer is 62.5, so the soft edge ends before the cell does and disc and ring never touch.
        const float c = 0.5f * kSide, outer = c - 1.5f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float d = std::hypot(static_cast<float>(x) + 0.5f - c,
                                           static_cast<float>(y) + 0.5f - c);
                // A disc with a one-pixel soft edge.
                put(*img, x, y, 1.f, 1.f, 1.f, std::clamp(outer - d, 0.f, 1.f));
                // A ring a twelfth of the radius wide, soft both sides.
                const float ring = std::clamp(std::min(outer - d, d - (outer - kSide / 12.f)), 0.f, 1.f);
                put(*img, kSide + x, y, 1.f, 1.f, 1.f, ring);
            }
        return std::shared_ptr<const Image>(img);
    }();
    return made;
}

std::shared_ptr<const Image> scope() {
    static const std::shared_ptr<const Image> made = [] {
        constexpr int kSide = 512;
        auto img = std::make_shared<Image>(kSide, kSide, 0u);
        const float c = 0.5f * kSide, lens = c - 4.f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float fx = static_cast<float>(x) + 0.5f - c, fy = static_cast<float>(y) + 0.5f - c;
                const float d = std::hypot(fx, fy);
                float a = std::clamp(d - lens, 0.f, 1.f);           // outside the lens: black
                // The rim peaks at 246 from the centre and fades out at 240 and 252; max keeps the
                // darker layer instead of adding them up.
                a = std::max(a, 0.85f * std::clamp(1.f - std::fabs(d - lens + 6.f) / 6.f, 0.f, 1.f));  // rim
                // Fine crosshair; thick posts from 60% of the radius out; centre dot.
                const float ax = std::fabs(fx), ay = std::fabs(fy);
                // Half widths: with pixel centres at 0.5, 1.5 and so on, the lines come out 2
                // pixels wide and the posts 8.
                const float thin = 1.1f, post = 4.5f;
                if ((ax < thin || ay < thin) && d < lens) a = std::max(a, 0.9f);
                if (((ax < post && ay > 0.6f * lens) || (ay < post && ax > 0.6f * lens)) && d < lens)
                    a = 1.f;
                if (d < 3.f) a = 1.f;
                put(*img, x, y, 0.02f, 0.02f, 0.02f, a);
            }
        return std::shared_ptr<const Image>(img);
    }();
    return made;
}

std::shared_ptr<const Image> arrow() {
    static const std::shared_ptr<const Image> made = [] {
        constexpr int kSide = 128;
        auto img = std::make_shared<Image>(kSide, kSide, 0u);
        // Tip at the top, a head 64 wide and 44 deep, a shaft 20 wide.
        const std::array<Vec2, 7> shape = {
            Vec2(64.f, 8.f),    Vec2(96.f, 52.f),  Vec2(74.f, 52.f), Vec2(74.f, 120.f),
            Vec2(54.f, 120.f),  Vec2(54.f, 52.f),  Vec2(32.f, 52.f),
        };
        const float rim = 5.f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const float d = polygonDistance(
                    shape, Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
                // One pixel of soft edge outside the rim and between rim and body.
                const float body = std::clamp(0.5f - d, 0.f, 1.f);
                const float all = std::clamp(0.5f - (d - rim), 0.f, 1.f);
                // The body's share of the pixel sets its brightness. On the outline (d = 0) body
                // is 0.5, which gives shade 0.54; at d = 3 only the rim is left, with shade 0.08
                // and alpha 0.85.
                const float g = body > 0.f ? body / std::max(all, 1e-3f) : 0.f;
                const float shade = 0.08f + 0.92f * g;
                put(*img, x, y, shade, shade, shade, std::max(all * 0.85f, body));
            }
        return std::shared_ptr<const Image>(img);
    }();
    return made;
}

}  // namespace tq::content::hud_art
