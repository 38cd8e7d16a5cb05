#pragma once
// An offscreen image a camera renders into and a material or a widget
// samples. This is the description only; the renderer makes the GPU side on
// first use, remakes it when the size changes and frees it once the last
// owner lets go (or at once with release()).

#include <cstdint>
#include <string>

namespace tq::render {

class RenderTexture {
  public:
    // Pixels [Limit: 1..8192]; depthBits 0, 16 or 24.
    RenderTexture(int width, int height, int depthBits = 16, std::string name = {});
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    void setSize(int width, int height);
    bool isPowerOfTwo() const;

    std::string name;
    bool dontSave = false;  // never written with a scene (kept for the game's bookkeeping)

    // Process-unique, never zero: what a widget's ui::Texture::renderTexture holds.
    std::uint32_t id() const { return id_; }
    // Bumped by every change the GPU side must follow.
    std::uint32_t version() const { return version_; }
    // Frees the GPU side now; the next use makes it again.
    void release() { ++version_; }

  private:
    int width_;
    int height_;
    int depthBits_;
    std::uint32_t id_;
    std::uint32_t version_ = 0;
};

}  // namespace tq::render
