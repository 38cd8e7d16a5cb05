#pragma once
// A picture in memory (RGBA, 8 bits a channel, rows top to bottom). Content
// generates them; the renderer uploads them and re-uploads when `version`
// changes.

#include <cstdint>
#include <vector>

namespace tq {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
    std::uint32_t version = 0;       // bump after changing pixels

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0xffffffffu) : width(w), height(h) {
        rgba.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = static_cast<std::uint8_t>(fill >> 24);
            rgba[i + 1] = static_cast<std::uint8_t>(fill >> 16);
            rgba[i + 2] = static_cast<std::uint8_t>(fill >> 8);
            rgba[i + 3] = static_cast<std::uint8_t>(fill);
        }
    }
};

}  // namespace tq
