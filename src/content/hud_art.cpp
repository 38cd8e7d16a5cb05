#include "content/hud_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tq::content::hud_art {

namespace {

void put(Image& img, int x, int y, float r, float g, float b, float a) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                           static_cast<std::size_t>(x)) * 4;
    img.rgba[i] = byte(r);
    img.rgba[i + 1] = byte(g);
    img.rgba[i + 2] = byte(b);
    img.rgba[i + 3] = byte(a);
}

}  // namespace

std::shared_ptr<const Image> atlas() {
    static const std::shared_ptr<const Image> made = [] {
        constexpr int kSide = 128;
        auto img = std::make_shared<Image>(2 * kSide, kSide, 0u);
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
                a = std::max(a, 0.85f * std::clamp(1.f - std::fabs(d - lens + 6.f) / 6.f, 0.f, 1.f));  // rim
                // Fine crosshair; thick posts from 60% of the radius out; centre dot.
                const float ax = std::fabs(fx), ay = std::fabs(fy);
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

}  // namespace tq::content::hud_art
