/*
 * Holds an offscreen image's size, depth and identity on the CPU side: sizes pass through one
 * clamp to 1..8192, and ids come from an atomic counter that starts at 1.
 */
#include "platform/render/render_texture.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace tq::render {

namespace {
std::uint32_t nextTextureId() {
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1);
}
int clampSize(int s) { return std::clamp(s, 1, 8192); }
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string textureName)
    : name(std::move(textureName)),
      width_(clampSize(width)),
      height_(clampSize(height)),
      depthBits_(depthBits),
      id_(nextTextureId()) {
    assert((depthBits == 0 || depthBits == 16 || depthBits == 24) && "depth is 0, 16 or 24 bits");
}

void RenderTexture::setSize(int width, int height) {
    width_ = clampSize(width);
    height_ = clampSize(height);
    ++version_;
}

bool RenderTexture::isPowerOfTwo() const {
    // A power of two has a single set bit, which v & (v - 1) clears: 64 & 63 is 0, but 96 & 95 is
    // 64.
    auto pow2 = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    return pow2(width_) && pow2(height_);
}

}  // namespace tq::render
